// The dialogs of the modal layer: each kind's window and body, apart from the
// application record. A body edits a working copy of the open dialog, reads
// what it shows from `ModalEnv`, and reports what the user asked for through
// `ModalFlags`; the record's side of the layer (`quillet/ui/app/modal_host.hpp`)
// carries that out. Escape closes the open dialog in the keyboard shortcut
// handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillet/au/au_effect_info.hpp"
#include "quillet/core/project.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/dialogs/audio_devices_dialog.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

// The plug-in browser's request to add one scanned effect to a chain.
struct AuAddRequest {
    // The track whose chain receives it; none for the master bus.
    std::optional<std::uint64_t> target;
    std::string name;
    std::string manufacturer_name;
    std::uint32_t component_type = 0;
    std::uint32_t component_subtype = 0;
    std::uint32_t component_manufacturer = 0;
    std::uint32_t version = 0;
    bool open_ui_on_add = true;
};

// What a dialog's body reported in one frame.
struct ModalFlags {
    // Run the dialog's result, then close.
    bool apply = false;
    // Close without a result.
    bool close = false;
    // Cleared by the close button of the window's title bar.
    bool open = true;
    // Start a new plug-in scan.
    bool rescan = false;
    std::optional<AuAddRequest> add;
    // Move the playhead here (when the engine runs); the dialog stays open.
    std::optional<std::uint64_t> seek_to;
    // Remove the marker of this id (with an undo step when it exists) and say
    // so on the status line.
    std::optional<std::uint64_t> delete_marker;
    // A device choice or action of the Audio Devices dialog.
    std::optional<DeviceRequest> device;
    // Where the body drew its main action this frame (for the quick tour and
    // the window tests, which point at it).
    std::optional<gui::Rect> main_action_rect;
    // Switch to this keymap preset (a chip of the shortcut cheat sheet).
    std::optional<KeymapPreset> keymap;
    // The tracks of its labelled sliders, top down: from the track's start to
    // its end, at its centre line (for the window tests, which drag them).
    std::vector<gui::Rect> slider_tracks;
    // Its choices and buttons by name ("wave_1", "channel_3", "refresh"), in
    // drawing order (for the tests and the window tests, which point at them).
    std::vector<std::pair<std::string, gui::Rect>> placed;
};

// Everything a dialog body may read and change.
struct ModalEnv {
    PendingModal& modal;
    Language language;
    const ThemePalette& palette;
    // The project behind the dialog; it may change while the dialog is open.
    const core::Project& project;
    ModalFlags& flags;
    // The audio system as the Audio Devices dialog shows it.
    AudioStateView audio = {};
    // The keymap preset in force, as the shortcut cheat sheet shows it.
    KeymapPreset keymap = KeymapPreset::Quillet;
    // The scanned plug-ins (none until a scan has finished) and whether a scan
    // runs, as the plug-in browser shows them.
    const std::optional<std::vector<au::AuEffectInfo>>* au_effects = nullptr;
    bool au_scan_running = false;
};

// The window of a dialog kind: its title in the language, and either the widest
// it may grow to fit its content or a fixed size.
struct ModalWindowShape {
    std::string title;
    std::string id;
    float max_width = 450.0f;
    std::optional<gui::Vec2> fixed_size;
};
ModalWindowShape modal_window_shape(const PendingModal& modal, Language language);

// The dialog bodies.
void draw_modal(ModalEnv& env, gui::Ui& ui);

}  // namespace quillet::ui
