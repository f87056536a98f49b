/*
 * Draws shapes, images and text onto a toolkit draw list. A Painter carries the Gui, a draw list,
 * a clip rectangle and an opacity; with_clip and with_opacity return narrowed copies. Each
 * primitive goes through clipped, which pushes the clip, emits the shape and pops it, and through
 * faded, which scales alpha by the opacity. A fully transparent colour, an empty clip or too few
 * points draw nothing. Text gets its font and pixel size from the Gui's private state and records
 * characters the font lacks.
 */
#include "quillet/gui/painter.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/style.hpp"

namespace quillet::gui {
namespace {

// Runs `draw` with the painter's clip rectangle on the draw list. Consecutive
// shapes with the same clip share one draw command.
template <class F>
void clipped(void* list_ptr, Rect clip, F&& draw) {
    auto* list = static_cast<ImDrawList*>(list_ptr);
    // An empty or inverted clip would show nothing, so no clip is pushed and nothing is drawn.
    if (!clip.is_positive())
        return;
    list->PushClipRect(to_im(clip.min), to_im(clip.max), true);
    draw(list);
    list->PopClipRect();
}

}  // namespace

Painter Painter::with_clip(Rect clip) const {
    Painter p = *this;
    // The new clip is intersected with the current one, so a derived painter never draws outside
    // its parent's clip.
    p.clip_ = clip_.intersect(clip);
    return p;
}

Painter Painter::with_opacity(float opacity) const {
    Painter p = *this;
    // Opacities multiply after clamping to 0..1: 0.5 on a painter already at 0.5 gives 0.25.
    p.opacity_ = opacity_ * std::clamp(opacity, 0.0f, 1.0f);
    return p;
}

Color Painter::faded(Color c) const {
    if (opacity_ >= 1.0f)
        return c;
    // The scaled alpha is rounded: alpha 200 at opacity 0.25 becomes 50.
    return c.with_alpha(static_cast<std::uint8_t>(std::lround(c.a * opacity_)));
}

void Painter::rect_filled(Rect rect, float rounding, Color color) const {
    if (color.a == 0)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        l->AddRectFilled(to_im(rect.min), to_im(rect.max), faded(color).packed(), rounding);
    });
}

void Painter::rect_filled(Rect rect, float rounding, Color color, Corners corners) const {
    if (color.a == 0)
        return;
    // Any Corners value other than Top or Bottom rounds all four corners.
    const ImDrawFlags flags = corners == Corners::Top      ? ImDrawFlags_RoundCornersTop
                              : corners == Corners::Bottom ? ImDrawFlags_RoundCornersBottom
                                                           : ImDrawFlags_RoundCornersAll;
    clipped(list_, clip_, [&](ImDrawList* l) {
        l->AddRectFilled(to_im(rect.min), to_im(rect.max), faded(color).packed(), rounding, flags);
    });
}

void Painter::shadow(Rect rect, float rounding, const Shadow& s) const {
    if (s.color.a == 0)
        return;
    const Rect base = rect.translate(s.offset).expand(s.spread);
    // About one layer every 3 points of blur: smooth enough, few vertices.
    const int layers = std::clamp(static_cast<int>(std::ceil(s.blur / 3.0f)), 1, 16);
    // Each layer adds its share; together they reach the shadow's colour at
    // the shape's edge and fade to nothing at the blur's outer edge.
    const float share = 1.0f - std::pow(1.0f - s.color.a / 255.0f, 1.0f / layers);
    // Example: blur 12 gives 4 layers; a shadow alpha of 128 gives share ≈ 0.16, so each layer has
    // alpha 40, and four stacked layers build up to about 126. The lower clamp of 1 keeps a very
    // faint shadow from vanishing.
    const Color layer =
        s.color.with_alpha(static_cast<std::uint8_t>(std::clamp(share * 255.0f, 1.0f, 255.0f)));
    for (int i = 0; i < layers; ++i) {
        // Layer i grows by half the blur times (1 - i/layers): with blur 12 and 4 layers that is
        // 6, 4.5, 3 and 1.5, largest first. The rounding grows by the same amount so the corners
        // stay concentric.
        const float grow = s.blur * (1.0f - static_cast<float>(i) / layers) / 2.0f;
        rect_filled(base.expand(grow), rounding + grow, layer);
    }
}

void Painter::image(const Texture& texture, Rect rect) const {
    if (!texture)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        // The id is widened to a pointer-sized integer to form the toolkit's texture handle; UVs
        // 0,0 to 1,1 map the whole texture, and the white tint lets only the painter's opacity
        // change it.
        l->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.id())),
                    to_im(rect.min), to_im(rect.max), ImVec2(0, 0), ImVec2(1, 1),
                    faded(Color::white()).packed());
    });
}

void Painter::rect_stroke(Rect rect, float rounding, float width, Color color) const {
    if (color.a == 0 || width <= 0.0f)
        return;
    // Strokes are centred on the edge; inset by half a width so the outline
    // stays inside the rectangle like a frame's border.
    const Rect r = rect.shrink(width / 2);
    clipped(list_, clip_, [&](ImDrawList* l) {
        l->AddRect(to_im(r.min), to_im(r.max), faded(color).packed(), rounding, ImDrawFlags_None,
                   width);
    });
}

void Painter::line(Vec2 a, Vec2 b, float width, Color color) const {
    if (color.a == 0)
        return;
    clipped(list_, clip_,
            [&](ImDrawList* l) { l->AddLine(to_im(a), to_im(b), faded(color).packed(), width); });
}

void Painter::circle_filled(Vec2 center, float radius, Color color) const {
    if (color.a == 0)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        l->AddCircleFilled(to_im(center), radius, faded(color).packed());
    });
}

void Painter::circle_stroke(Vec2 center, float radius, float width, Color color) const {
    if (color.a == 0)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        // A segment count of 0 lets the toolkit derive the number of segments from the radius.
        l->AddCircle(to_im(center), radius, faded(color).packed(), 0, width);
    });
}

void Painter::arc(Vec2 center, float radius, float a0, float a1, float width, Color color) const {
    if (color.a == 0)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        // The angles are in radians, as the toolkit's path arc takes them, and the path is stroked
        // open.
        l->PathArcTo(to_im(center), radius, a0, a1);
        l->PathStroke(faded(color).packed(), ImDrawFlags_None, width);
    });
}

void Painter::convex_filled(std::span<const Vec2> points, Color color) const {
    if (color.a == 0 || points.size() < 3)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        for (Vec2 p : points)
            l->PathLineTo(to_im(p));
        l->PathFillConvex(faded(color).packed());
    });
}

void Painter::polyline(std::span<const Vec2> points, float width, Color color, bool closed) const {
    if (color.a == 0 || points.size() < 2)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        for (Vec2 p : points)
            l->PathLineTo(to_im(p));
        l->PathStroke(faded(color).packed(), closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
    });
}

void Painter::mesh(std::span<const MeshVertex> vertices,
                   std::span<const std::uint32_t> indices) const {
    if (vertices.empty() || indices.size() < 3)
        return;
    clipped(list_, clip_, [&](ImDrawList* l) {
        // Every vertex samples the atlas's white pixel, so the vertex colour alone decides the
        // fill.
        const ImVec2 uv = l->_Data->TexUvWhitePixel;
        // Trailing indices that do not make a whole triangle are dropped: 10 indices draw 9, three
        // triangles.
        const std::size_t tri = indices.size() / 3 * 3;
        // Index buffers are 16-bit: emit the mesh as independent triangles in
        // batches so any vertex count fits.
        const std::size_t batch = 3 * 8000;
        // Each vertex is written once per index with no sharing, and batches of at most 24000 keep
        // each reservation within what 16-bit indices can address.
        for (std::size_t start = 0; start < tri; start += batch) {
            const std::size_t n = std::min(batch, tri - start);
            l->PrimReserve(static_cast<int>(n), static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t vi = indices[start + i];
                // An out-of-range index still writes a vertex, fully transparent at the origin, so
                // the triangles after it keep their order.
                if (vi >= vertices.size()) {
                    l->PrimWriteVtx({0, 0}, uv, 0);
                } else {
                    l->PrimWriteVtx(to_im(vertices[vi].pos), uv,
                                    faded(vertices[vi].color).packed());
                }
                // The index refers to the vertex just written, which the write advanced past.
                l->PrimWriteIdx(static_cast<ImDrawIdx>(l->_VtxCurrentIdx - 1));
            }
        }
    });
}

Vec2 Painter::text_size(std::string_view text, FontId font) const {
    return gui_->text_size(text, font);
}

void Painter::text_wrapped(Vec2 top_left, std::string_view text, FontId font, Color color,
                           float width) const {
    if (color.a == 0 || text.empty())
        return;
    float px = 0.0f;
    // Along with the font comes the pixel size to draw at; without a font nothing is drawn.
    ImFont* f = gui_->impl().font_for(font, &px);
    if (f == nullptr)
        return;
    gui_->impl().note_missing_glyphs(text, f);
    clipped(list_, clip_, [&](ImDrawList* l) {
        // The wrap width is held to at least 1 because the toolkit wraps only for widths above
        // zero.
        const ImVec2 pos(std::round(top_left.x), std::round(top_left.y));
        l->AddText(f, px, pos, faded(color).packed(), text.data(), text.data() + text.size(),
                   std::max(width, 1.0f));
    });
}

Rect Painter::text(Vec2 anchor, Align2 align, std::string_view text, FontId font,
                   Color color) const {
    // The box is measured and placed before any early return, so callers get the text's layout
    // rectangle even when nothing is drawn.
    const Vec2 size = text_size(text, font);
    const Rect rect = align.anchor_rect(anchor, size);
    if (color.a == 0 || text.empty())
        return rect;
    float px = 0.0f;
    ImFont* f = gui_->impl().font_for(font, &px);
    if (f == nullptr)
        return rect;
    gui_->impl().note_missing_glyphs(text, f);
    clipped(list_, clip_, [&](ImDrawList* l) {
        // Whole points keep glyphs on the pixel grid.
        const ImVec2 pos(std::round(rect.min.x), std::round(rect.min.y));
        l->AddText(f, px, pos, faded(color).packed(), text.data(), text.data() + text.size());
    });
    return rect;
}

}  // namespace quillet::gui
