// The icon set as vector shapes. Every coordinate is an offset from the
// rectangle's centre in units of R (0.42 × the shorter side), so an icon stays
// square and centred in any rectangle.
#include "quillet/ui/widgets/icons.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillet/gui/gui.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::Vec2;
using Shape = IconShape;

constexpr float kPi = std::numbers::pi_v<float>;

// The colour with every premultiplied channel scaled by `f`: in straight alpha
// only the alpha changes.
Color scaled(Color c, float f) {
    // Rounds the scaled alpha, e.g. alpha 200 at f 0.45 → lround(90.0) = 90.
    return c.with_alpha(static_cast<std::uint8_t>(std::lround(static_cast<float>(c.a) * f)));
}

// Collects one icon's shapes in drawing order, so later shapes cover earlier ones. Helpers that
// take units go through at() and use the builder's colour and default stroke s_. The overloads
// that take Vec2 points expect pixels already mapped by at(), and pixel roundings. take() moves
// the list out, leaving the builder empty.
class Builder {
  public:
    Builder(gui::Rect rect, Color color) : color_(color) {
        c_ = rect.center();
        // Same formula as icon_stroke_width, so the centre scale and the stroke width always come
        // from one R.
        r_ = 0.42f * std::min(rect.width(), rect.height());
        s_ = icon_stroke_width(rect);
    }

    float r() const { return r_; }
    float s() const { return s_; }
    // Maps units to pixels, e.g. a 20×30 rect centred at (10,15) has r_ = 8.4, so at(0.5, -1) =
    // (14.2, 6.6). Negative y is up on screen.
    Vec2 at(float x, float y) const { return {c_.x + x * r_, c_.y + y * r_}; }

    // Unlike polyline, this overload records the stroke even for a transparent colour.
    void line(Vec2 a, Vec2 b, float width, Color color) {
        shapes_.push_back({Shape::Kind::Stroke, {a, b}, color, width, 0.0f});
    }
    void line(float x0, float y0, float x1, float y1) { line(at(x0, y0), at(x1, y1), s_, color_); }
    void polyline(std::vector<Vec2> points, float width) {
        // A transparent colour draws no stroke at all.
        if (color_.a == 0)
            return;
        shapes_.push_back({Shape::Kind::Stroke, std::move(points), color_, width, 0.0f});
    }
    void polyline_units(std::initializer_list<Vec2> units) {
        std::vector<Vec2> pts;
        for (Vec2 u : units)
            pts.push_back(at(u.x, u.y));
        polyline(std::move(pts), s_);
    }
    void fill_units(std::initializer_list<Vec2> units) {
        std::vector<Vec2> pts;
        for (Vec2 u : units)
            pts.push_back(at(u.x, u.y));
        shapes_.push_back({Shape::Kind::Fill, std::move(pts), color_, 0.0f, 0.0f});
    }
    void filled_circle(float x, float y, float radius_units) {
        shapes_.push_back(
            {Shape::Kind::FilledCircle, {at(x, y)}, color_, 0.0f, radius_units * r_});
    }
    // Always centred on the icon's centre, with the radius in units.
    void circle_outline(float radius_units) {
        shapes_.push_back({Shape::Kind::CircleOutline, {c_}, color_, s_, radius_units * r_});
    }
    // Rounding here is in pixels, not units.
    void filled_rect(Vec2 a, Vec2 b, float rounding) {
        shapes_.push_back({Shape::Kind::FilledRect, {a, b}, color_, 0.0f, rounding});
    }
    void rect_outline(Vec2 a, Vec2 b, float rounding, float width) {
        shapes_.push_back({Shape::Kind::RectOutline, {a, b}, color_, width, rounding});
    }
    // Points on the circle of `radius` (units) about `centre` (units), from
    // angle a0 to a1 in `n` evenly spaced points (angles clockwise on screen).
    std::vector<Vec2> arc_points(Vec2 centre, float radius, float a0, float a1, int n) const {
        // n must be at least 2, so that the first and last points fall exactly on a0 and a1. With
        // n = 17 the arc has 16 equal steps.
        std::vector<Vec2> pts;
        pts.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n - 1);
            pts.push_back(at(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)));
        }
        return pts;
    }
    // Spoke i lies at i × step_degrees from +x, turning clockwise on screen, and runs from radius
    // r0 to r1 in units. Six spokes at 60° sit at 0°, 60°, …, 300°.
    void spokes(int count, float step_degrees, float r0, float r1) {
        for (int i = 0; i < count; ++i) {
            const float a = static_cast<float>(i) * step_degrees * kPi / 180.0f;
            line(std::cos(a) * r0, std::sin(a) * r0, std::cos(a) * r1, std::sin(a) * r1);
        }
    }

    Color color() const { return color_; }
    std::vector<Shape> take() { return std::move(shapes_); }

  private:
    Vec2 c_;
    float r_ = 0.0f;
    float s_ = 0.0f;
    Color color_;
    std::vector<Shape> shapes_;
};

}  // namespace

// 0.22 R clamped to 1.2–1.8 px, e.g. a 16 px rect gives R = 6.72 → 1.48, and a 40 px rect gives R
// = 16.8 → 3.7 → 1.8.
float icon_stroke_width(gui::Rect rect) {
    const float r = 0.42f * std::min(rect.width(), rect.height());
    return std::clamp(0.22f * r, 1.2f, 1.8f);
}

// Each case lays out its kind in units about the rect's centre. paint_icon draws the returned list
// in order.
std::vector<IconShape> icon_shapes(IconKind kind, gui::Rect rect, Color color) {
    Builder b(rect, color);
    const float R = b.r();
    const float S = b.s();
    switch (kind) {
        case IconKind::Rewind:
            b.line(-0.72f, -0.68f, -0.72f, 0.68f);
            b.fill_units({{-0.46f, 0.0f}, {0.76f, -0.68f}, {0.76f, 0.68f}});
            break;
        case IconKind::Play:
            b.fill_units({{-0.52f, -0.74f}, {0.82f, 0.0f}, {-0.52f, 0.74f}});
            break;
        case IconKind::Pause: {
            // The left bar grows leftward from x = -0.28 and the right bar rightward from +0.28,
            // so the gap stays 0.56 R whatever the bar width. The width has a 2.3 px floor.
            const float w = std::max(0.4f * R, 2.3f);
            const Vec2 lt = b.at(-0.28f, -0.7f);
            const Vec2 lb = b.at(-0.28f, 0.7f);
            b.filled_rect({lt.x - w, lt.y}, lb, 1.0f);
            const Vec2 rt = b.at(0.28f, -0.7f);
            const Vec2 rb = b.at(0.28f, 0.7f);
            b.filled_rect(rt, {rb.x + w, rb.y}, 1.0f);
            break;
        }
        case IconKind::Stop:
            b.filled_rect(b.at(-0.65f, -0.65f), b.at(0.65f, 0.65f), 1.0f);
            break;
        case IconKind::Record:
            b.filled_circle(0.0f, 0.0f, 0.72f);
            break;
        case IconKind::Loop: {
            // a scales the x extent and bb is the rails' height. The upper rail runs right into a
            // filled arrowhead, and the lower rail mirrors it running left.
            const float a = 0.88f;
            const float bb = 0.54f;
            b.polyline_units(
                {{-0.7f * a, -bb}, {0.55f * a, -bb}, {0.85f * a, -0.35f * bb}, {0.85f * a, 0.08f * bb}});
            b.fill_units({{0.94f * a, -bb}, {0.42f * a, -bb - 0.34f}, {0.42f * a, -bb + 0.34f}});
            b.polyline_units(
                {{0.7f * a, bb}, {-0.55f * a, bb}, {-0.85f * a, 0.35f * bb}, {-0.85f * a, -0.08f * bb}});
            b.fill_units({{-0.94f * a, bb}, {-0.42f * a, bb - 0.34f}, {-0.42f * a, bb + 0.34f}});
            break;
        }
        case IconKind::ToolSelect:
            b.line(0.0f, -0.82f, 0.0f, 0.82f);
            b.line(-0.42f, -0.82f, 0.42f, -0.82f);
            b.line(-0.42f, 0.82f, 0.42f, 0.82f);
            break;
        case IconKind::ToolMove:
            b.line(-0.63f, 0.0f, 0.63f, 0.0f);
            b.fill_units({{-0.315f, -0.44f}, {-0.738f, 0.0f}, {-0.315f, 0.44f}});
            b.fill_units({{0.315f, -0.44f}, {0.738f, 0.0f}, {0.315f, 0.44f}});
            break;
        case IconKind::ToolRazor:
            // A thinner stroke at 45% alpha draws the faint cut line behind the X.
            b.line(b.at(0.0f, -0.88f), b.at(0.0f, 0.88f), 0.75f * S, scaled(color, 0.45f));
            b.line(-0.68f, -0.56f, 0.68f, 0.56f);
            b.line(-0.68f, 0.56f, 0.68f, -0.56f);
            break;
        case IconKind::Inspector:
            // Three rails, each with its knob at a different position.
            for (float y : {-0.6f, 0.0f, 0.6f})
                b.line(-0.82f, y, 0.82f, y);
            b.filled_circle(-0.25f, -0.6f, 0.23f);
            b.filled_circle(0.32f, 0.0f, 0.23f);
            b.filled_circle(-0.08f, 0.6f, 0.23f);
            break;
        case IconKind::Add:
            b.line(-0.68f, 0.0f, 0.68f, 0.0f);
            b.line(0.0f, -0.68f, 0.0f, 0.68f);
            break;
        case IconKind::ZoomFit: {
            const float g = 0.75f;
            const float f = 0.41f;
            b.polyline_units({{-f, -g}, {-g, -g}, {-g, -f}});
            b.polyline_units({{f, -g}, {g, -g}, {g, -f}});
            b.polyline_units({{f, g}, {g, g}, {g, f}});
            b.polyline_units({{-f, g}, {-g, g}, {-g, f}});
            break;
        }
        case IconKind::Settings:
            b.circle_outline(0.44f);
            b.spokes(6, 60.0f, 0.56f, 0.86f);
            break;
        case IconKind::Close:
            b.line(-0.55f, -0.55f, 0.55f, 0.55f);
            b.line(0.55f, -0.55f, -0.55f, 0.55f);
            break;
        case IconKind::ChevronUp:
            b.polyline_units({{-0.52f, 0.22f}, {0.0f, -0.32f}, {0.52f, 0.22f}});
            break;
        case IconKind::ChevronDown:
            b.polyline_units({{-0.52f, -0.22f}, {0.0f, 0.32f}, {0.52f, -0.22f}});
            break;
        case IconKind::ViewWaveform: {
            // Half-heights of six bars, spaced 0.32 units apart from x = -0.8 to 0.8.
            constexpr float kReach[6] = {0.24f, 0.7f, 0.44f, 0.9f, 0.54f, 0.28f};
            for (int k = 0; k < 6; ++k) {
                const float x = -0.8f + 0.32f * static_cast<float>(k);
                b.line(b.at(x, -kReach[k]), b.at(x, kReach[k]), 0.95f * S, color);
            }
            break;
        }
        case IconKind::ViewSpectrogram:
            // Three rows whose alpha rises from top to bottom: 45%, 72%, then full.
            b.line(b.at(-0.78f, -0.52f), b.at(0.78f, -0.52f), 1.15f * S, scaled(color, 0.45f));
            b.line(b.at(-0.78f, 0.0f), b.at(0.78f, 0.0f), 1.15f * S, scaled(color, 0.72f));
            b.line(b.at(-0.78f, 0.52f), b.at(0.78f, 0.52f), 1.15f * S, color);
            break;
        case IconKind::ViewSplit:
            b.rect_outline(b.at(-0.8f, -0.7f), b.at(0.8f, 0.7f), 2.0f, S);
            b.line(-0.8f, 0.0f, 0.8f, 0.0f);
            break;
        case IconKind::Undo:
            b.polyline_units({{-0.62f, -0.14f}, {0.32f, -0.14f}, {0.72f, 0.24f}, {0.32f, 0.62f}});
            b.polyline_units({{-0.24f, -0.54f}, {-0.68f, -0.14f}, {-0.24f, 0.26f}});
            break;
        case IconKind::Redo:
            b.polyline_units({{0.62f, -0.14f}, {-0.32f, -0.14f}, {-0.72f, 0.24f}, {-0.32f, 0.62f}});
            b.polyline_units({{0.24f, -0.54f}, {0.68f, -0.14f}, {0.24f, 0.26f}});
            break;
        case IconKind::Sun:
            b.circle_outline(0.42f);
            b.spokes(8, 45.0f, 0.62f, 0.88f);
            break;
        case IconKind::Moon: {
            // The outer rim runs clockwise from upper right through the bottom
            // to the left; the inner arc closes the crescent.
            const float a0 = std::atan2(-0.891f, 0.454f);
            // Adding a full turn makes a1 larger than a0, so the points sweep with increasing
            // angle through the bottom rather than back over the top.
            const float a1 = std::atan2(-0.309f, -0.951f) + 2.0f * kPi;
            b.polyline(b.arc_points({0.0f, 0.0f}, 0.72f, a0, a1, 17), S);
            // The inner arc runs from near its right side to near its left side with increasing
            // angle, passing below its centre.
            const float b0 = std::atan2(0.156f, 0.988f);
            const float b1 = std::atan2(0.156f, -0.988f);
            b.polyline(b.arc_points({0.28f, -0.18f}, 0.5f, b0, b1, 13), S);
            break;
        }
        case IconKind::Magnet: {
            std::vector<Vec2> pts;
            pts.push_back(b.at(-0.56f, -0.62f));
            // Going from π down to 0 passes π/2, which is the bottom on screen. This gives a U
            // that opens upward, with legs extended to y = -0.62.
            for (Vec2 p : b.arc_points({0.0f, 0.08f}, 0.56f, kPi, 0.0f, 15))
                pts.push_back(p);
            pts.push_back(b.at(0.56f, -0.62f));
            // The magnet's stroke is thickened and held to 1.4–2.0 px.
            b.polyline(std::move(pts), std::clamp(1.15f * S, 1.4f, 2.0f));
            b.line(-0.70f, -0.34f, -0.42f, -0.34f);
            b.line(0.42f, -0.34f, 0.70f, -0.34f);
            break;
        }
    }
    return b.take();
}

// Each shape kind maps to one painter call. A stroke with zero width is skipped here, and a
// transparent polyline was never recorded. A filled or outlined circle carries its centre as its
// only point, and a rectangle carries two corners.
void paint_icon(const gui::Painter& painter, IconKind kind, gui::Rect rect, Color color) {
    for (const IconShape& s : icon_shapes(kind, rect, color)) {
        switch (s.kind) {
            case IconShape::Kind::Stroke:
                if (s.width > 0.0f)
                    painter.polyline(s.points, s.width, s.color, false);
                break;
            case IconShape::Kind::Fill:
                painter.convex_filled(s.points, s.color);
                break;
            case IconShape::Kind::FilledCircle:
                painter.circle_filled(s.points[0], s.radius, s.color);
                break;
            case IconShape::Kind::CircleOutline:
                painter.circle_stroke(s.points[0], s.radius, s.width, s.color);
                break;
            case IconShape::Kind::FilledRect:
                painter.rect_filled({s.points[0], s.points[1]}, s.radius, s.color);
                break;
            case IconShape::Kind::RectOutline: {
                // Stroked on the rectangle's edge itself, not inside it.
                const float h = s.width / 2;
                painter.rect_stroke({{s.points[0].x - h, s.points[0].y - h},
                                     {s.points[1].x + h, s.points[1].y + h}},
                                    s.radius, s.width, s.color);
                break;
            }
        }
    }
}

// Checked in priority order: selected with a tint, selected, hovered, then idle. Hover changes
// nothing once selected. Only the idle look has a zero-width, transparent outline and a muted
// icon.
IconButtonLook icon_button_look(const ThemePalette& palette, bool selected,
                                std::optional<Color> tint, bool hovered) {
    if (selected && tint)
        return {*tint, *tint, 1.0f, Color::white()};
    if (selected)
        return {palette.control, palette.border_strong, 1.0f, palette.text};
    if (hovered)
        return {palette.hover, palette.border, 1.0f, palette.text};
    return {Color::transparent(), Color::transparent(), 0.0f, palette.text_muted};
}

gui::Response icon_button(gui::Ui& ui, const ThemePalette& palette, IconKind kind, bool selected,
                          std::optional<Color> tint, std::string_view hover_text, float width,
                          float height) {
    // Space is allocated first, so this frame's hover state picks the look.
    const gui::Response r = ui.allocate({width, height}, gui::Sense::Click, ui.next_auto_id());
    const IconButtonLook look = icon_button_look(palette, selected, tint, r.hovered);
    const gui::Painter p = ui.painter();
    p.rect_filled(r.rect, 5.0f, look.fill);
    // The outline is skipped only when it is both zero-width and transparent.
    if (look.outline_width > 0.0f || look.outline.a != 0)
        p.rect_stroke(r.rect, 5.0f, look.outline_width, look.outline);
    // The icon box is 56% of the button on each side, and the icon then takes 0.42 of that box's
    // shorter side.
    const gui::Rect icon = gui::Rect::from_center_size(r.rect.center(), {0.56f * width, 0.56f * height});
    paint_icon(p, kind, icon, look.icon);
    if (!hover_text.empty())
        r.on_hover_text(ui.gui(), hover_text);
    return r;
}

}  // namespace quillet::ui
