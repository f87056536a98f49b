/*
 * Sizes and paints a small rounded label holding text, kept inside given bounds. badge_rect makes
 * the width grow with the text's code-point count within fixed limits, centres the box on the
 * given x at the given top, then clamps it 4 px inside the bounds. paint_badge fills and outlines
 * that box and draws the text centred in it, in white when an override fill is given.
 */
#include "quillet/ui/timeline/drag_badge.hpp"

#include <algorithm>

#include "quillet/base/utf8.hpp"

namespace quillet::ui {

gui::Rect badge_rect(gui::Rect b, std::string_view text, float centre_x, float top_y) {
    constexpr float kHeight = 18.0f;
    // Example: a 10-code-point text gives 10 × 5.9 + 16 = 75 px; any width is held between 58 and
    // 320 px.
    const float w =
        std::clamp(static_cast<float>(base::count_code_points(text)) * 5.9f + 16.0f, 58.0f, 320.0f);
    // max() first: the upper bound never falls below the lower one.
    const float left = std::max(
        std::min(centre_x - w / 2, std::max(b.max.x - w - 4.0f, b.min.x + 4.0f)), b.min.x + 4.0f);
    // The same clamp applies vertically, so a low top_y lifts the 18 px box to end 4 px above the
    // bottom edge.
    const float top = std::max(std::min(top_y, std::max(b.max.y - kHeight - 4.0f, b.min.y + 4.0f)),
                               b.min.y + 4.0f);
    return gui::Rect::from_min_size({left, top}, {w, kHeight});
}

gui::Rect paint_badge(const gui::Painter& painter, gui::Color ink, gui::Color fill,
                      gui::Rect bounds, std::string_view text,
                      std::optional<gui::Color> override_fill, float centre_x, float top_y) {
    const gui::Rect box = badge_rect(bounds, text, centre_x, top_y);
    painter.rect_filled(box, 4.0f, override_fill.value_or(fill));
    painter.rect_stroke(box, 4.0f, 0.9f, ink);
    return painter.text(box.center(), gui::kCenterCenter, text, gui::FontId::monospace(9.5f),
                        override_fill ? gui::Color::white() : ink);
}

}  // namespace quillet::ui
