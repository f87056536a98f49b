// The look of the facade's own widgets and of the toolkit's built-in ones
// (text fields, pop-up menus, tooltips, scroll bars). The theme fills it.
#pragma once

#include "quillet/gui/color.hpp"
#include "quillet/gui/font.hpp"
#include "quillet/gui/geometry.hpp"

namespace quillet::gui {

struct WidgetVisuals {
    Color bg_fill;
    // Fill of frameless buttons.
    Color weak_bg_fill;
    Color bg_stroke;
    float bg_stroke_width = 1.0f;
    float rounding = 5.0f;
    // Text and icon strokes.
    Color fg_stroke;
    float fg_stroke_width = 1.0f;
    float expansion = 0.0f;
};

struct Shadow {
    Vec2 offset;
    float blur = 0.0f;
    float spread = 0.0f;
    Color color;
};

struct TextStyles {
    FontId small = FontId::proportional(10.5f);
    FontId body = FontId::proportional(12.5f);
    FontId button = FontId::proportional(12.0f);
    FontId heading = FontId::proportional(15.0f);
    FontId monospace = FontId::monospace(11.5f);
};

struct Style {
    bool dark = false;
    WidgetVisuals noninteractive;
    WidgetVisuals inactive;
    WidgetVisuals hovered;
    WidgetVisuals active;
    WidgetVisuals open;

    Color selection_fill;
    Color selection_stroke;
    float selection_stroke_width = 1.0f;

    Color window_fill;
    Color window_stroke;
    float window_stroke_width = 1.0f;
    float window_rounding = 8.0f;
    Shadow window_shadow;
    float menu_rounding = 6.0f;
    Shadow popup_shadow;

    // Secondary text: the choices that are not selected, beside the one that is.
    Color weak_text;

    Color panel_fill;
    Color faint_bg;
    Color extreme_bg;
    Color hyperlink;
    Color code_bg;
    Color warn_text;
    Color error_text;

    float text_cursor_width = 2.0f;
    Color text_cursor;
    float resize_grip = 12.0f;

    Vec2 item_spacing{6.0f, 5.0f};
    Vec2 button_padding{8.0f, 4.0f};
    Margin window_margin = Margin::same(14.0f);
    Margin menu_margin = Margin::same(5.0f);
    // Height of one row of interactive widgets.
    float interact_height = 18.0f;
    // Opacity of disabled widgets.
    float disabled_opacity = 0.5f;

    TextStyles text;
};

}  // namespace quillet::gui
