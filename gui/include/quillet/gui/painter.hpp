// Drawing into a clipped region of the window: shapes, meshes and text.
// Every shape is clipped to the painter's rectangle.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/font.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/texture.hpp"

namespace quillet::gui {

class Gui;

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct Align2 {
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Top;

    // The rectangle of `size` placed against `anchor` by this alignment.
    constexpr Rect anchor_rect(Vec2 anchor, Vec2 size) const {
        const float x = h == HAlign::Left     ? anchor.x
                        : h == HAlign::Center ? anchor.x - size.x / 2
                                              : anchor.x - size.x;
        const float y = v == VAlign::Top      ? anchor.y
                        : v == VAlign::Center ? anchor.y - size.y / 2
                                              : anchor.y - size.y;
        return Rect::from_min_size({x, y}, size);
    }
};

inline constexpr Align2 kLeftTop{HAlign::Left, VAlign::Top};
inline constexpr Align2 kLeftCenter{HAlign::Left, VAlign::Center};
inline constexpr Align2 kCenterCenter{HAlign::Center, VAlign::Center};
inline constexpr Align2 kRightCenter{HAlign::Right, VAlign::Center};

// Which corners of a rectangle are rounded.
enum class Corners { All, Top, Bottom };

struct Shadow;

struct MeshVertex {
    Vec2 pos;
    Color color;
};

class Painter {
  public:
    Painter(Gui& gui, void* draw_list, Rect clip) : gui_(&gui), list_(draw_list), clip_(clip) {}

    Rect clip_rect() const { return clip_; }
    // A painter for the part of this one's region inside `clip`.
    Painter with_clip(Rect clip) const;
    // Multiplies the alpha of everything drawn afterwards (disabled widgets).
    Painter with_opacity(float opacity) const;

    void rect_filled(Rect rect, float rounding, Color color) const;
    void rect_filled(Rect rect, float rounding, Color color, Corners corners) const;
    // A soft drop shadow behind a rounded rectangle: translucent rounded
    // rectangles stacked from the blur's outer edge inwards, so the shade
    // thickens towards the shape (the toolkit draws no shadows of its own).
    void shadow(Rect rect, float rounding, const Shadow& shadow) const;
    void rect_stroke(Rect rect, float rounding, float width, Color color) const;
    void line(Vec2 a, Vec2 b, float width, Color color) const;
    void circle_filled(Vec2 center, float radius, Color color) const;
    void circle_stroke(Vec2 center, float radius, float width, Color color) const;
    // An arc from angle a0 to a1 (radians, clockwise from the +x axis on screen).
    void arc(Vec2 center, float radius, float a0, float a1, float width, Color color) const;
    void convex_filled(std::span<const Vec2> points, Color color) const;
    void polyline(std::span<const Vec2> points, float width, Color color, bool closed) const;
    // Triangles with a colour per vertex; every three indices make a triangle.
    void mesh(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices) const;
    // The whole image stretched over `rect` (texture coordinates 0..1 both
    // ways), without tint. Nothing for an empty handle.
    void image(const Texture& texture, Rect rect) const;

    // Draws one line of text placed by `align` against `anchor`; returns its rectangle.
    Rect text(Vec2 anchor, Align2 align, std::string_view text, FontId font, Color color) const;
    Vec2 text_size(std::string_view text, FontId font) const;
    // Text from `top_left`, wrapped at word boundaries to `width`.
    void text_wrapped(Vec2 top_left, std::string_view text, FontId font, Color color,
                      float width) const;

    Gui& gui() const { return *gui_; }

  private:
    Color faded(Color c) const;
    Gui* gui_;
    void* list_;
    Rect clip_;
    float opacity_ = 1.0f;
};

}  // namespace quillet::gui
