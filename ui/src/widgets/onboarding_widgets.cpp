/*
 * Onboarding buttons, key chips and a check box, drawn on the immediate-mode gui. Each widget
 * allocates its space from the Ui, reads the returned Response for this frame's hover, hold or
 * click, and then paints with ui.painter(). The accent colours each pick a dark or light variant
 * from palette.is_dark. accent_button and framed_button share sized_button, which grows a button
 * to fit its text. Its id comes from the salt, or from the text when the salt is empty.
 */
#include "quillet/ui/widgets/onboarding_widgets.hpp"

#include <algorithm>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/key_text.hpp"

namespace quillet::ui {

using gui::Color;
using gui::FontId;
using gui::Rect;
using gui::Vec2;

Color onboarding_accent_tint(const ThemePalette& p) {
    // Premultiplied: the colour channels are already scaled down to the low alpha of 28 or 16.
    return p.is_dark ? Color::from_premultiplied(26, 10, 1, 28)
                     : Color::from_premultiplied(14, 5, 1, 16);
}
Color onboarding_accent_hover(const ThemePalette& p) {
    return p.is_dark ? Color::rgb(245, 108, 34) : Color::rgb(194, 62, 12);
}
Color onboarding_accent_pressed(const ThemePalette& p) {
    return p.is_dark ? Color::rgb(212, 78, 10) : Color::rgb(172, 54, 10);
}

namespace {

gui::Response sized_button(gui::Ui& ui, std::string_view text, Vec2 min_size, FontId font,
                           std::string_view salt) {
    const Vec2 t = ui.gui().text_size(text, font);
    // Text plus 20 px across and 8 px down, never smaller than min_size.
    const Vec2 size{std::max(min_size.x, t.x + 20.0f), std::max(min_size.y, t.y + 8.0f)};
    return ui.allocate(size, gui::Sense::Click, ui.make_id(salt.empty() ? text : salt));
}

}  // namespace

gui::Response accent_button(gui::Ui& ui, const ThemePalette& palette, std::string_view text,
                            Vec2 min_size, FontId font, std::string_view salt) {
    const gui::Response r = sized_button(ui, text, min_size, font, salt);
    // A held button shows its pressed colour even while hovered.
    const Color fill = r.held      ? onboarding_accent_pressed(palette)
                       : r.hovered ? onboarding_accent_hover(palette)
                                   : palette.accent;
    const gui::Painter p = ui.painter();
    p.rect_filled(r.rect, 6.0f, fill);
    p.text(r.rect.center(), gui::kCenterCenter, text, font, Color::white());
    if (r.hovered)
        ui.gui().set_cursor(gui::CursorShape::PointingHand);
    return r;
}

gui::Response framed_button(gui::Ui& ui, std::string_view text, Vec2 min_size, FontId font,
                            Color text_color, Color fill, Color stroke, float rounding,
                            std::string_view salt) {
    const gui::Response r = sized_button(ui, text, min_size, font, salt);
    const gui::Painter p = ui.painter();
    p.rect_filled(r.rect, rounding, fill);
    p.rect_stroke(r.rect, rounding, 1.0f, stroke);
    p.text(r.rect.center(), gui::kCenterCenter, text, font, text_color);
    return r;
}

Rect key_chip(gui::Ui& ui, const ThemePalette& palette, std::string_view keys) {
    const FontId font = FontId::proportional(10.0f);
    // The keys are converted to Linux form before measuring, so the chip fits the text actually
    // shown.
    const std::string shown = linux_key_text(keys);
    const Vec2 t = ui.gui().text_size(shown, font);
    const Rect r = ui.allocate_rect({t.x + 10.0f, t.y + 2.0f});
    const gui::Painter p = ui.painter();
    p.rect_filled(r, 4.0f, palette.control);
    p.rect_stroke(r, 4.0f, 1.0f, palette.border_strong);
    p.text(r.center(), gui::kCenterCenter, shown, font, palette.text);
    return r;
}

gui::Response check_box(gui::Ui& ui, const ThemePalette& palette, bool& value,
                        std::string_view label, FontId font, float width) {
    const float height = std::max(16.0f, ui.gui().text_size(label, font).y);
    // The id comes from the label, or from "check" when the label is empty.
    gui::Response r = ui.allocate({width, height}, gui::Sense::Click,
                                  ui.make_id(label.empty() ? "check" : label));
    // The flag flips on click and changed is set, so the caller can react in the same frame.
    if (r.clicked) {
        value = !value;
        r.changed = true;
    }
    const gui::Painter p = ui.painter();
    // A 14 px box centred 7 px in, so its left edge sits on the row's left edge.
    const Rect box = Rect::from_center_size({r.rect.min.x + 7.0f, r.rect.center().y}, {14, 14});
    if (value) {
        p.rect_filled(box, 3.0f, palette.accent);
        const Vec2 c = box.center();
        const Vec2 pts[] = {
            {c.x - 3.5f, c.y + 0.2f}, {c.x - 1.0f, c.y + 2.8f}, {c.x + 3.8f, c.y - 2.8f}};
        p.polyline(pts, 1.6f, Color::white(), false);
    } else {
        p.rect_filled(box, 3.0f, r.hovered ? palette.hover : palette.control);
        p.rect_stroke(box, 3.0f, 1.0f, palette.border_strong);
    }
    // The label is clipped to the row, so a long label never draws past width.
    p.with_clip(r.rect).text({box.max.x + 7.0f, r.rect.center().y}, gui::kLeftCenter, label, font,
                             palette.text);
    return r;
}

}  // namespace quillet::ui
