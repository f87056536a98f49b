// The body of each dialog kind that `draw_modal` draws, with the shared rows
// they are built from.
#pragma once

#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/function_ref.hpp"
#include "quillet/ui/dialogs/modal_layer.hpp"

namespace quillet::gui {
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

// ---- shared rows ----

// The label in `text_faint`, then the slider (its value text beside it);
// true when the value changed this frame. A double click sets `reset`.
bool labeled_slider_row(ModalEnv& env, gui::Ui& ui, std::string_view label, float& value, float min,
                        float max, float reset, float width, std::string_view value_text,
                        gui::Color fill);
// A box in the shell's `base` fill with a 1-point `border` outline, margins 8
// left and right and 6 top and bottom, corner radius 5.
void note_frame(ModalEnv& env, gui::Ui& ui, gui::FunctionRef<void(gui::Ui&)> content);
// The dialog's main action: a click sets the apply flag. A disabled one is
// drawn faded and cannot be clicked.
void main_button(ModalEnv& env, gui::Ui& ui, std::string_view text, bool enabled = true);

// ---- bodies ----

void draw_save_changes(ModalEnv& env, SaveChangesModal& prompt, gui::Ui& ui);
void draw_generate_tone(ModalEnv& env, GenerateToneModal& modal, gui::Ui& ui);
void draw_generate_chirp(ModalEnv& env, GenerateChirpModal& modal, gui::Ui& ui);
void draw_generate_noise(ModalEnv& env, GenerateNoiseModal& modal, gui::Ui& ui);
void draw_amplify(ModalEnv& env, AmplifyModal& modal, gui::Ui& ui);
void draw_peak_normalize(ModalEnv& env, PeakNormalizeModal& modal, gui::Ui& ui);
void draw_loudness_normalize(ModalEnv& env, LoudnessNormalizeModal& modal, gui::Ui& ui);
void draw_truncate_silence(ModalEnv& env, TruncateSilenceModal& modal, gui::Ui& ui);
void draw_time_pitch(ModalEnv& env, TimePitchModal& modal, gui::Ui& ui);
void draw_edit_marker(ModalEnv& env, EditMarkerModal& modal, gui::Ui& ui);
void draw_export_by_markers(ModalEnv& env, ExportByMarkersModal& modal, gui::Ui& ui);
void draw_audio_devices(ModalEnv& env, AudioDevicesModal& modal, gui::Ui& ui);

}  // namespace quillet::ui
