// The body of each dialog kind that `draw_modal` draws, with the shared rows
// they are built from.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/font.hpp"
#include "quillet/gui/function_ref.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/ui/dialogs/modal_layer.hpp"

namespace quillet::gui {
class Gui;
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

// ---- shared rows ----

// The columns every labelled slider row of one dialog shares, so its sliders
// start at one x and no value text runs into a slider: the widest label and
// the widest value text the dialog can show.
struct SliderColumns {
    float label = 0.0f;
    float value = 0.0f;
};
// `labels` and `values` are every label and every value text (at each end of
// each range and at its reset value) of the dialog.
SliderColumns slider_columns(const gui::Gui& gui, std::span<const std::string_view> labels,
                             std::span<const std::string> values);
// The font of the value texts.
gui::FontId slider_value_font();
// The label in `text_faint` in the label column, the slider, then its value
// text in the value column; true when the value changed this frame. A double
// click sets `reset`.
bool labeled_slider_row(ModalEnv& env, gui::Ui& ui, const SliderColumns& columns,
                        std::string_view label, float& value, float min, float max, float reset,
                        float width, std::string_view value_text, gui::Color fill);
// A label in the label column, then one button per preset; the preset for
// which `active` holds is shown selected. Returns the index of the preset
// clicked.
std::optional<std::size_t> preset_row(ModalEnv& env, gui::Ui& ui, const SliderColumns& columns,
                                      std::string_view label,
                                      std::span<const std::string_view> presets,
                                      gui::FunctionRef<bool(std::size_t)> active);
// A box in the shell's `base` fill with a 1-point `border` outline, margins 8
// left and right and 6 top and bottom, corner radius 5.
void note_frame(ModalEnv& env, gui::Ui& ui, gui::FunctionRef<void(gui::Ui&)> content);
// One choice of a row of choices, noted in the flags as `name`; true when
// clicked.
bool choice(ModalEnv& env, gui::Ui& row, std::string name, std::string_view text, bool selected);
// Notes where the body drew a control, for tests and probes.
void place(ModalEnv& env, std::string name, gui::Rect rect);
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
