/*
 * Builds the interface's look from two fixed palettes. palette_for picks the light or dark set of
 * colours and records which it chose. style_for turns a palette into the gui Style: widget state
 * visuals, selection, windows, spacing and the text sizes. apply_theme runs both and installs the
 * result. style_for reads is_dark from the palette, so a palette must come from palette_for, or
 * set that flag itself, for the dark-dependent colours to match it.
 */
#include "quillet/ui/theme/theme.hpp"

#include "quillet/gui/gui.hpp"

namespace quillet::ui {

using gui::Color;

ThemePalette palette_for(bool dark) {
    ThemePalette p;
    if (!dark) {
        p.base = Color::rgb(250, 250, 249);
        p.faint = Color::rgb(244, 244, 241);
        p.surface_alt = Color::rgb(235, 235, 232);
        p.surface = Color::rgb(242, 242, 239);
        p.control = Color::rgb(255, 255, 255);
        p.groove = Color::rgb(225, 225, 220);
        p.hover = Color::rgb(232, 232, 228);
        p.pressed = Color::rgb(222, 222, 217);
        p.border = Color::rgb(212, 212, 206);
        p.border_strong = Color::rgb(184, 184, 177);
        p.grid = Color::rgb(232, 232, 227);
        p.line = Color::rgb(214, 214, 208);
        p.text = Color::rgb(24, 24, 27);
        p.text_muted = Color::rgb(82, 82, 91);
        p.text_faint = Color::rgb(132, 132, 140);
        p.accent = Color::rgb(217, 72, 15);
        p.selection_tint = Color::rgb(29, 99, 237);
        p.green = Color::rgb(22, 163, 74);
        p.amber = Color::rgb(217, 119, 6);
        p.red = Color::rgb(220, 38, 38);
        p.blue = Color::rgb(37, 99, 235);
        p.accent_bright = Color::rgb(217, 72, 15);
    } else {
        p.base = Color::rgb(24, 25, 28);
        p.faint = Color::rgb(28, 29, 33);
        p.surface_alt = Color::rgb(34, 36, 40);
        p.surface = Color::rgb(30, 32, 36);
        p.control = Color::rgb(42, 44, 50);
        p.groove = Color::rgb(20, 21, 24);
        p.hover = Color::rgb(52, 55, 62);
        p.pressed = Color::rgb(60, 64, 72);
        p.border = Color::rgb(52, 55, 63);
        p.border_strong = Color::rgb(72, 76, 86);
        p.grid = Color::rgb(34, 36, 42);
        p.line = Color::rgb(46, 49, 56);
        p.text = Color::rgb(236, 237, 240);
        p.text_muted = Color::rgb(168, 172, 180);
        p.text_faint = Color::rgb(112, 117, 126);
        p.accent = Color::rgb(234, 88, 12);
        p.selection_tint = Color::rgb(59, 130, 246);
        p.green = Color::rgb(34, 197, 94);
        p.amber = Color::rgb(234, 179, 8);
        p.red = Color::rgb(239, 68, 68);
        p.blue = Color::rgb(59, 130, 246);
        p.accent_bright = Color::rgb(244, 114, 43);
    }
    // Set after either branch so style_for can pick its dark-only values from the palette alone.
    p.is_dark = dark;
    return p;
}

gui::Style style_for(const ThemePalette& p) {
    const bool dark = p.is_dark;
    gui::Style s;
    s.dark = dark;
    // Every widget state shares the same stroke widths, 5-point rounding, text-coloured foreground
    // and zero expansion; only the three background colours differ between states.
    auto state = [&p](Color stroke, Color fill, Color weak) {
        gui::WidgetVisuals v;
        v.bg_stroke = stroke;
        v.bg_stroke_width = 1.0f;
        v.bg_fill = fill;
        v.weak_bg_fill = weak;
        v.rounding = 5.0f;
        v.fg_stroke = p.text;
        v.fg_stroke_width = 1.0f;
        v.expansion = 0.0f;
        return v;
    };
    s.noninteractive = state(p.border, p.surface, p.surface);
    // Idle controls take a transparent weak fill, while the other states use one colour for both
    // fills, apart from noninteractive which uses surface twice.
    s.inactive = state(p.border, p.control, Color::transparent());
    s.hovered = state(p.border_strong, p.hover, p.hover);
    // Pressed widgets are outlined in the accent colour, the only state not outlined with a border
    // colour.
    s.active = state(p.accent, p.pressed, p.pressed);
    s.open = state(p.border_strong, p.hover, p.hover);

    s.selection_stroke = p.selection_tint;
    s.selection_stroke_width = 1.0f;
    // The selection fill is the selection colour through Color::tint, with 65 in dark mode and 42
    // in light.
    s.selection_fill = p.selection_tint.tint(dark ? 65 : 42);

    s.window_fill = p.control;
    s.window_stroke = p.border_strong;
    s.window_stroke_width = 1.0f;
    s.window_rounding = 8.0f;
    // Dark mode darkens shadows more: black alpha 110 against 32 for windows, and 120 against 36
    // for popups.
    s.window_shadow = {{0, 6}, 18, 0, Color::black_alpha(dark ? 110 : 32)};
    s.menu_rounding = 6.0f;
    s.popup_shadow = {{0, 4}, 14, 0, Color::black_alpha(dark ? 120 : 36)};

    s.weak_text = p.text_muted;
    s.panel_fill = p.surface;
    s.faint_bg = p.faint;
    s.extreme_bg = p.groove;
    s.hyperlink = dark ? Color::rgb(90, 170, 255) : Color::rgb(0, 155, 255);
    s.code_bg = dark ? Color::rgb(64, 64, 64) : Color::rgb(230, 230, 230);
    s.warn_text = dark ? Color::rgb(255, 143, 0) : Color::rgb(255, 100, 0);
    s.error_text = Color::rgb(255, 0, 0);
    s.text_cursor_width = 2.0f;
    s.text_cursor = dark ? Color::rgb(192, 222, 255) : Color::rgb(0, 83, 125);
    s.resize_grip = 12.0f;

    s.item_spacing = {6.0f, 5.0f};
    s.button_padding = {8.0f, 4.0f};
    s.window_margin = gui::Margin::same(14.0f);
    s.menu_margin = gui::Margin::same(5.0f);

    // These sizes also set the baked glyph sizes: plan_fonts reads small, button, body, heading
    // and monospace from the light style, so changing one here changes which sizes are baked.
    s.text.small = gui::FontId::proportional(10.5f);
    s.text.body = gui::FontId::proportional(12.5f);
    s.text.button = gui::FontId::proportional(12.0f);
    s.text.heading = gui::FontId::proportional(15.0f);
    s.text.monospace = gui::FontId::monospace(11.5f);
    return s;
}

// Returns the palette so callers can draw their own parts in the same colours the style uses.
ThemePalette apply_theme(gui::Gui& gui, bool dark) {
    const ThemePalette palette = palette_for(dark);
    gui.set_style(style_for(palette));
    return palette;
}

}  // namespace quillet::ui
