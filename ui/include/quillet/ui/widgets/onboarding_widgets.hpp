// The controls the onboarding screens share (quick setup, quick tour): the
// accent-filled primary button with its fixed hover and pressed colours, plain
// framed buttons, key chips, and a check box. Each places itself in the
// region and paints itself; what a click means is the caller's.
#pragma once

#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

// The accent tint of the onboarding cards: accent premultiplied at alpha 28
// (dark) or 16 (light).
gui::Color onboarding_accent_tint(const ThemePalette& palette);
// The accent-filled button's fixed colours while hovered and while pressed.
gui::Color onboarding_accent_hover(const ThemePalette& palette);
gui::Color onboarding_accent_pressed(const ThemePalette& palette);

// A button of at least `min_size` filled with the accent (hover and pressed
// colours above), white text at `font`, no outline, corner radius 6.
gui::Response accent_button(gui::Ui& ui, const ThemePalette& palette, std::string_view text,
                            gui::Vec2 min_size, gui::FontId font, std::string_view salt);
// A button of at least `min_size` with a fill, a 1-point outline and text.
gui::Response framed_button(gui::Ui& ui, std::string_view text, gui::Vec2 min_size,
                            gui::FontId font, gui::Color text_color, gui::Color fill,
                            gui::Color stroke, float rounding, std::string_view salt);

// A key chip: the key text (given in its designed form; shown in Linux form)
// at 10 points in `text` in a frame filled `control` with a 1-point
// `border_strong` outline, radius 4, margins 5 left and right, 1 top and bottom.
gui::Rect key_chip(gui::Ui& ui, const ThemePalette& palette, std::string_view keys);

// A check box with its label; a click on either flips `value`. The response
// is marked changed in the frame it flipped.
gui::Response check_box(gui::Ui& ui, const ThemePalette& palette, bool& value,
                        std::string_view label, gui::FontId font, float width);

}  // namespace quillet::ui
