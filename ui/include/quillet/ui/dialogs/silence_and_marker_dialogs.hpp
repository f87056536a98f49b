// The Truncate Silence, Time & Pitch, Edit Marker and Export Multiple by
// Markers dialogs: the rules their bodies apply, as plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillet/core/export_format.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"

namespace quillet::core {
class Project;
}  // namespace quillet::core

namespace quillet::ui {

// ---- Truncate Silence ----

// One frame's settings rule: a keep longer than the minimum silence comes down
// to it. When `changed`, the report is derived anew from the window levels
// (measured again when the project changed since they were).
void update_silence_preview(TruncateSilenceModal& modal, const core::Project& project,
                            bool changed);

// ---- Time & Pitch ----

struct TimePitchScope {
    bool selection = false;
    double seconds = 0.0;
};
// The valid selection, else the whole project up to the end of its last clip.
TimePitchScope time_pitch_scope(const core::Project& project);
// The value of the current mode.
float time_pitch_value(const TimePitchModal& modal);
// "1.10× (+10%)", "+1.0 st" or "1.25×".
std::string time_pitch_value_text(const TimePitchModal& modal);
// Whether the apply button is enabled: a scope that is not empty and a change
// of at least 0.005 (0.05 semitones), compared in single precision.
bool time_pitch_enabled(const TimePitchModal& modal, const TimePitchScope& scope);
// The preview line of the current mode, in the language.
std::string time_pitch_preview(const TimePitchModal& modal, const TimePitchScope& scope,
                               Language language);

// ---- Markers ----

// The format chips of Export Multiple by Markers, in order: "WAV 24-bit",
// "WAV 16-bit", "FLAC 24-bit", "M4A / AAC 256k".
inline constexpr const char* kExportFormatChips[] = {"WAV 24-bit", "WAV 16-bit", "FLAC 24-bit",
                                                     "M4A / AAC 256k"};
bool export_chip_selected(const core::ExportFormat& format, std::size_t chip);
void choose_export_chip(core::ExportFormat& format, std::size_t chip);
// The files the export will write, one line each: the file name exactly as
// the export writes it, start and end, length.
std::vector<std::string> marker_segment_lines(const core::Project& project,
                                              const ExportByMarkersModal& modal);

}  // namespace quillet::ui
