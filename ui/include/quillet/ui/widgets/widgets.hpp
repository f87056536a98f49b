// The small custom controls the panels share: the rotary knob with its arc
// painter, the slider row, the toggle switch, the gain-reduction meter and the
// chip. Each is called once per frame with the layout region, the palette and
// the value it edits; it reserves its own rectangle, reads the pointer, changes
// the value in place and paints itself. None keeps state between frames except
// the toggle's animation, which the toolkit keeps under the widget's id.
//
// What a drag or click does to a value is in the plain functions below the
// widgets, so the tables of the tests can check it without a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/painter.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

// Rotary knob: drag up to raise, Shift for fine steps, double-click for the
// default. `value_text` is the caller's formatted read-out; an empty `label`
// draws no label line. The response is marked changed when the value changed
// this frame; its drag reports tell a gesture's first and last frames.
gui::Response knob(gui::Ui& ui, const ThemePalette& palette, float& value, bool logarithmic,
                   bool bipolar, gui::Color arc_colour, std::string_view label, float min,
                   float max, float default_value, float diameter, std::string_view value_text);

// One arc as an open polyline; angles in radians, clockwise on screen from +x.
void knob_arc(const gui::Painter& painter, float width, gui::Color colour, gui::Vec2 centre,
              float radius, float start, float end);

// Horizontal slider; the read-out takes 46 more points at the right when
// `value_text` is not empty. The response is marked changed when the value
// changed this frame.
gui::Response slider_row(gui::Ui& ui, const ThemePalette& palette, float& value,
                         gui::Color fill_colour, std::string_view value_text, float min, float max,
                         float default_value, float width);

// On/off switch; the response is marked changed in the frame it flipped.
gui::Response toggle_switch(gui::Ui& ui, const ThemePalette& palette, bool& on,
                            gui::Color on_colour);

// A bar growing from the right, full at 24 dB of reduction.
void gain_reduction_meter(gui::Ui& ui, const ThemePalette& palette, float gain_reduction_db,
                          float width);

// A small framed button; `enabled` only changes its colours.
bool chip(gui::Ui& ui, const ThemePalette& palette, std::string_view label, bool selected,
          bool enabled);

// ---- the rules, apart from drawing ----

// Position of `value` on the knob's scale, 0..1. The logarithmic mapping
// applies only when `logarithmic` is set and min > 0.
float knob_position(float value, float min, float max, bool logarithmic);
// The value at position t (0..1) of the scale.
float knob_value_at(float t, float min, float max, bool logarithmic);
// A knob drag of `dy` points (downward positive) this frame: the new value, or
// none when the movement is too small to count.
std::optional<float> knob_drag(float value, float dy, bool fine, float min, float max,
                               bool logarithmic);
// Segments of an arc from `start` to `end`: ⌈|end − start| × 14⌉ within 4..48.
int knob_arc_segments(float start, float end);
// The caption under a knob (HPF, THRESH…): at least 4.5:1 against the card it
// stands on in either theme, at the size of the interface's small text.
gui::Color knob_label_colour(const ThemePalette& palette);
inline constexpr gui::FontId kKnobLabelFont = gui::FontId::proportional(10.5f);

// The value of a slider whose reserved rectangle starts at `left`, with the
// pointer at `x` in a press that went down at `press_x`: none while both lie on
// the read-out (more than 4 points right of `width`). A press that went down
// on the track follows the pointer past either end, however far one frame
// carried it: the value pins to that end.
std::optional<float> slider_value_at(float x, float press_x, float left, float width, float min,
                                     float max);

// The filled share of the gain-reduction meter, 0..1.
float gain_reduction_fraction(float gain_reduction_db);
// "{:+.1} dB".
std::string gain_reduction_text(float gain_reduction_db);

struct ChipLook {
    gui::Color fill;
    gui::Color outline;
    gui::Color text;
};
ChipLook chip_look(const ThemePalette& palette, bool selected, bool enabled);

// The label colour on a `text`-filled button: white in the light theme; the
// dark theme's `text` is near white, so its label takes the dark `base`.
gui::Color label_on_text_fill(const ThemePalette& palette);

}  // namespace quillet::ui
