// Points and rectangles in logical points, the unit every panel lays out in.
#pragma once

#include <algorithm>

namespace quillet::gui {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Rect {
    Vec2 min;
    Vec2 max;

    static constexpr Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
    // The rectangle is centred on `c`, half the size to each side: centre (10,10) with size (4,2)
    // gives min (8,9) and max (12,11).
    static constexpr Rect from_center_size(Vec2 c, Vec2 size) {
        return {{c.x - size.x / 2, c.y - size.y / 2}, {c.x + size.x / 2, c.y + size.y / 2}};
    }

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return {width(), height()}; }
    constexpr Vec2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    // Half-open: a point on the min edges is inside, one on the max edges is not. So two
    // rectangles sharing an edge never both contain a point; (10,5) lies outside {0,0}-{10,10}.
    constexpr bool contains(Vec2 p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
    // An empty or inverted rectangle fails this test. intersect, shrink and shrink_by can produce
    // such rectangles.
    constexpr bool is_positive() const { return max.x > min.x && max.y > min.y; }
    constexpr Rect expand(float d) const {
        return {{min.x - d, min.y - d}, {max.x + d, max.y + d}};
    }
    constexpr Rect shrink(float d) const { return expand(-d); }
    constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
    // Rectangles that do not overlap give an inverted result: {0,0}-{5,5} with {10,10}-{20,20}
    // gives min (10,10) and max (5,5).
    constexpr Rect intersect(Rect o) const {
        return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
                {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    }
    // The bounding box of both rectangles, which also covers any gap between them.
    constexpr Rect union_with(Rect o) const {
        return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
                {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
    }
    friend constexpr bool operator==(Rect, Rect) = default;
};

// Inner margins of a frame or panel.
struct Margin {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    static constexpr Margin same(float m) { return {m, m, m, m}; }
    // `x` goes to the left and right margins, `y` to the top and bottom ones.
    static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
    // The total size a frame loses to these margins: shrink_by reduces the width by `x` and the
    // height by `y`.
    constexpr Vec2 sum() const { return {left + right, top + bottom}; }
};

// Margins wider than the rectangle give an inverted result that is_positive rejects.
constexpr Rect shrink_by(Rect r, Margin m) {
    return {{r.min.x + m.left, r.min.y + m.top}, {r.max.x - m.right, r.max.y - m.bottom}};
}
constexpr Rect expand_by(Rect r, Margin m) {
    return {{r.min.x - m.left, r.min.y - m.top}, {r.max.x + m.right, r.max.y + m.bottom}};
}

}  // namespace quillet::gui
