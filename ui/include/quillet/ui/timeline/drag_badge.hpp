// The small labelled box that follows a drag (a move's new start, a trim, a
// fade length, a cut, the playhead's time), kept inside its bounds.
#pragma once

#include <optional>
#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/painter.hpp"

namespace quillet::ui {

// The badge's box: clamp(characters × 5.9 + 16, 58, 320) wide and 18 high,
// centred on `centre_x` with its top at `top_y`, kept 4 px inside `bounds`
// (its left edge wins when the bounds are too narrow).
gui::Rect badge_rect(gui::Rect bounds, std::string_view text, float centre_x, float top_y);

// Paints the badge: filled with `override_fill` when given (the text then
// white), else `fill` with the text in `ink`; a 0.9 px `ink` outline. Returns
// the painted text's rectangle.
gui::Rect paint_badge(const gui::Painter& painter, gui::Color ink, gui::Color fill,
                      gui::Rect bounds, std::string_view text,
                      std::optional<gui::Color> override_fill, float centre_x, float top_y);

}  // namespace quillet::ui
