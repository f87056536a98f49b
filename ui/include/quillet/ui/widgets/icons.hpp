// The interface's small icons, drawn as vector shapes scaled to any square, and
// the square icon button around them. Nothing is cached: an icon is a handful
// of segments and short paths rebuilt every frame, so it stays sharp at every
// display scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "quillet/gui/color.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

enum class IconKind : std::uint8_t {
    Rewind = 0,
    Play = 1,
    Pause = 2,
    Stop = 3,
    Record = 4,
    Loop = 5,
    ToolSelect = 6,
    ToolMove = 7,
    ToolRazor = 8,
    Inspector = 9,
    Add = 10,
    ZoomFit = 11,
    Settings = 12,
    Close = 13,
    ChevronUp = 14,
    ChevronDown = 15,
    ViewWaveform = 16,
    ViewSpectrogram = 17,
    ViewSplit = 18,
    Undo = 19,
    Redo = 20,
    Sun = 21,
    Moon = 22,
    Magnet = 23,
};
inline constexpr int kIconKindCount = 24;

// One shape of an icon, in screen points.
struct IconShape {
    enum class Kind : std::uint8_t {
        // Open path stroked with `width` (a line is a path of two points).
        Stroke,
        // Closed convex path filled with the colour.
        Fill,
        FilledCircle,
        CircleOutline,
        FilledRect,
        RectOutline,
    };
    Kind kind = Kind::Stroke;
    std::vector<gui::Vec2> points;
    gui::Color color;
    float width = 0.0f;
    // Circles: centre in points[0]; rectangles: points[0] and points[1] are
    // the corners, `radius` the corner radius.
    float radius = 0.0f;
};

// The icon's shapes for `rect` in `color`. With c the centre, R = 0.42 × the
// shorter side and S = 0.22 R clamped to 1.2..1.8 (the stroke width).
std::vector<IconShape> icon_shapes(IconKind kind, gui::Rect rect, gui::Color color);
// The stroke width S of an icon in `rect`.
float icon_stroke_width(gui::Rect rect);

void paint_icon(const gui::Painter& painter, IconKind kind, gui::Rect rect, gui::Color color);

// The look of an icon button in one state.
struct IconButtonLook {
    gui::Color fill = gui::Color::transparent();
    gui::Color outline = gui::Color::transparent();
    float outline_width = 0.0f;
    gui::Color icon;
};
IconButtonLook icon_button_look(const ThemePalette& palette, bool selected,
                                std::optional<gui::Color> tint, bool hovered);

// A square clickable button of exactly `width` × `height` showing the icon in
// its centre 56 %; `hover_text` (empty for none) is its tooltip. Returns the
// click response.
gui::Response icon_button(gui::Ui& ui, const ThemePalette& palette, IconKind kind, bool selected,
                          std::optional<gui::Color> tint, std::string_view hover_text, float width,
                          float height);

}  // namespace quillet::ui
