// The one open dialog of the application record, with its own settings.
// Opening a dialog stores its kind in `App::pending_modal` and drops the one
// that was open: dialogs never stack. The modal layer draws it every frame on a
// working copy and carries out its result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillet/au/au_catalogue.hpp"
#include "quillet/core/export_format.hpp"
#include "quillet/core/silence.hpp"
#include "quillet/core/silence_levels.hpp"
#include "quillet/core/time_pitch_mode.hpp"
#include "quillet/dsp/loudness.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

// The wave shape of a generated tone.
enum class ToneWave : std::uint8_t { Sine = 0, Square = 1, Saw = 2, Triangle = 3 };
using ToneShape = ToneWave;

// The plug-in browser's tabs: where effects come from and how they are grouped.
using au::AuGroup;
using au::AuSourceFilter;

struct GenerateToneModal {
    float frequency_hz = 440.0f;
    float amplitude = 0.4f;
    float duration_secs = 4.0f;
    ToneWave wave = ToneWave::Sine;
    friend bool operator==(const GenerateToneModal&, const GenerateToneModal&) = default;
};

struct GenerateChirpModal {
    float start_hz = 150.0f;
    float end_hz = 6000.0f;
    float amplitude = 0.4f;
    float duration_secs = 5.0f;
    friend bool operator==(const GenerateChirpModal&, const GenerateChirpModal&) = default;
};

struct GenerateNoiseModal {
    float amplitude = 0.15f;
    float duration_secs = 4.0f;
    friend bool operator==(const GenerateNoiseModal&, const GenerateNoiseModal&) = default;
};

struct AmplifyModal {
    float gain_db = 3.0f;
    friend bool operator==(const AmplifyModal&, const AmplifyModal&) = default;
};

struct PeakNormalizeModal {
    float target_dbfs = -1.0f;
    friend bool operator==(const PeakNormalizeModal&, const PeakNormalizeModal&) = default;
};

struct LoudnessNormalizeModal {
    // Measured when the dialog opened; none without audio to measure.
    std::optional<dsp::LoudnessReport> measured;
    float target_lufs = -14.0f;
    float max_peak_db = -1.0f;
    friend bool operator==(const LoudnessNormalizeModal& a, const LoudnessNormalizeModal& b) {
        const bool same_measure =
            a.measured.has_value() == b.measured.has_value() &&
            (!a.measured || (a.measured->integrated_lufs == b.measured->integrated_lufs &&
                             a.measured->peak_dbfs == b.measured->peak_dbfs));
        return same_measure && a.target_lufs == b.target_lufs && a.max_peak_db == b.max_peak_db;
    }
};

struct TruncateSilenceModal {
    // The preview of `settings`, anew whenever a slider moved.
    core::SilenceReport report;
    core::SilenceSettings settings;
    // The window levels the previews are derived from; measured again when
    // the project changed since.
    std::shared_ptr<const core::SilenceLevels> levels;
    friend bool operator==(const TruncateSilenceModal&, const TruncateSilenceModal&) = default;
};

struct AudioDevicesModal {
    std::vector<engine::AudioDeviceInfo> outputs;
    std::vector<engine::AudioDeviceInfo> inputs;
    friend bool operator==(const AudioDevicesModal&, const AudioDevicesModal&) = default;
};

// Renaming a marker: a copy of its name, its id and its frame.
struct EditMarkerModal {
    std::string name;
    std::uint64_t marker_id = 0;
    std::uint64_t frame = 0;
    friend bool operator==(const EditMarkerModal&, const EditMarkerModal&) = default;
};

struct ExportByMarkersModal {
    core::ExportFormat format{core::ExportFormat::kWav, core::ExportFormat::kWav24, 0};
    bool include_intro = true;
    friend bool operator==(const ExportByMarkersModal&, const ExportByMarkersModal&) = default;
};

struct TimePitchModal {
    float tempo = 1.0f;
    float semitones = 0.0f;
    float speed = 1.0f;
    core::TimePitchMode mode = core::TimePitchMode::Tempo;
    friend bool operator==(const TimePitchModal&, const TimePitchModal&) = default;
};

// The plug-in browser.
struct AudioUnitsModal {
    // The track that receives the effect; none for the master bus.
    std::optional<std::uint64_t> target;
    std::string search;
    std::uint64_t selected = 0;
    bool focus_search = true;
    bool open_ui_on_add = true;
    AuSourceFilter source = AuSourceFilter::All;
    AuGroup group = AuGroup::All;
    friend bool operator==(const AudioUnitsModal&, const AudioUnitsModal&) = default;
};

// The keyboard shortcut cheat sheet.
struct ShortcutSheetModal {
    friend bool operator==(const ShortcutSheetModal&, const ShortcutSheetModal&) = default;
};

// The first-run and on-demand setup of language, theme and keymap.
struct QuickSetupModal {
    bool theme_at_open_dark = false;
    bool first_run = false;
    // Start the quick tour when the setup finishes (first run only).
    bool follow_tour = false;
    KeymapPreset keymap_at_open = KeymapPreset::Quillet;
    Language chosen_language = Language::Vietnamese;
    Language language_at_open = Language::Vietnamese;
    std::optional<Language> detected_language;
    std::uint8_t step = 0;
    friend bool operator==(const QuickSetupModal&, const QuickSetupModal&) = default;
};

// The software update dialog.
struct SoftwareUpdateModal {
    friend bool operator==(const SoftwareUpdateModal&, const SoftwareUpdateModal&) = default;
};

// What replaces or ends the open project once its unsaved changes are dealt
// with.
enum class CloseReason : std::uint8_t { NewProject, OpenProject, Quit };

// "Save changes to “{}” before closing?": Save, Don't Save or Cancel.
struct SaveChangesModal {
    std::string project_name;
    CloseReason reason = CloseReason::Quit;
    // Opening a project: the file to open (one dropped on the window); none
    // asks for one with the open dialog.
    std::optional<std::filesystem::path> project_file;
    // The answer the main action carries out: save first, or go on without.
    bool save = true;
    friend bool operator==(const SaveChangesModal&, const SaveChangesModal&) = default;
};

using PendingModal =
    std::variant<GenerateToneModal, GenerateChirpModal, GenerateNoiseModal, AmplifyModal,
                 PeakNormalizeModal, LoudnessNormalizeModal, TruncateSilenceModal,
                 AudioDevicesModal, EditMarkerModal, ExportByMarkersModal, TimePitchModal,
                 AudioUnitsModal, ShortcutSheetModal, QuickSetupModal, SoftwareUpdateModal,
                 SaveChangesModal>;

}  // namespace quillet::ui
