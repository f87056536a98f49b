/*
 * Finds what lies under the pointer in a clip lane and chooses the cursor for it. clip_rect turns
 * a clip's frames into its pixel box and fade-handle positions. clip_hit_test walks the clips from
 * last to first, so later clips in the list win overlaps, and it tests targets in a fixed
 * priority: hover, razor, fade handles, trim edges, the playhead with Select, bodies, and finally
 * the playhead. The hovered clip from the first pass is kept alongside whatever part is hit later.
 * lane_cursor turns an active drag, or else the hit, into a cursor shape.
 */
#include "quillet/ui/timeline/clip_hit_test.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/base/numeric.hpp"

namespace quillet::ui {
namespace {

float distance(gui::Vec2 a, gui::Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// clamp(v, lo, hi) that holds when the bounds cross (NaN-free result: lo wins).
float clamp_between(float v, float lo, float hi) {
    return std::max(std::min(v, hi), lo);
}

}  // namespace

// The box is inset 4 px at top and bottom, and the title bar is 18 px tall but no taller than the
// box. Handles stay at least 5 px inside the edges but never cross the middle. A missing fade's
// handle sits 7.5 px in from its edge: a 100 px clip at x 0 puts the two handles at 7.5 and 92.5,
// while a 10 px clip puts both at its middle, 5.
ClipGeometry clip_rect(const core::Clip& clip, gui::Rect lane, const TimeAxis& axis) {
    ClipGeometry g;
    g.left = axis.x(clip.timeline_start);
    g.right = axis.x(clip.end());
    g.top = lane.min.y + 4.0f;
    g.bottom = lane.max.y - 4.0f;
    g.title_bottom = std::min(g.top + 18.0f, g.bottom);
    const float mid = (g.left + g.right) / 2;
    const float lo = std::min(g.left + 5.0f, mid);
    const float hi = std::max(g.right - 5.0f, mid);
    // Handles sit 5 px under the title bar, but at least 4 px above the box's bottom.
    const float y = std::min(g.title_bottom + 5.0f, g.bottom - 4.0f);
    const float in_x =
        clip.fade_in_frames > 0
            ? clamp_between(axis.x(base::sat_add(clip.timeline_start, clip.fade_in_frames)), lo, hi)
            : std::min(g.left + 7.5f, mid);
    const float out_x =
        clip.fade_out_frames > 0
            ? clamp_between(axis.x(base::sat_sub(clip.end(), clip.fade_out_frames)), lo, hi)
            : std::max(g.right - 7.5f, mid);
    g.fade_in_handle = {in_x, y};
    g.fade_out_handle = {out_x, y};
    return g;
}

// The axis is rebuilt from the view, so the test matches whatever the view's current scroll and
// zoom are.
ClipHit clip_hit_test(std::span<const core::Clip> clips, gui::Rect lane, std::uint32_t rate,
                      std::uint64_t playhead_frame, const TimelineView& view, gui::Vec2 pointer) {
    const TimeAxis axis = TimeAxis::of(view, lane.min.x, rate);
    const float x = pointer.x;
    const float y = pointer.y;
    ClipHit hit;
    // Nothing of a clip reaches farther than 9 px beyond its edges (handles,
    // edges, the widened hover box): clips farther away are passed over
    // without working out the rest of their geometry.
    auto last_first = [&](auto&& visit) {
        // Walks from the end of the list, and the first clip a visitor accepts ends the pass.
        for (std::size_t i = clips.size(); i-- > 0;) {
            const core::Clip& c = clips[i];
            if (axis.x(c.timeline_start) > x + 9.0f || axis.x(c.end()) < x - 9.0f)
                continue;
            if (visit(c, clip_rect(c, lane, axis)))
                return true;
        }
        return false;
    };

    // 1. The hovered clip.
    last_first([&](const core::Clip& c, const ClipGeometry& g) {
        // The hover box is widened by 6 px sideways and 2 px vertically. This pass only records
        // the hovered clip and decides no hit.
        if (x >= g.left - 6.0f && x <= g.right + 6.0f && y >= g.top - 2.0f &&
            y <= g.bottom + 2.0f) {
            hit.hovered_clip = c.id;
            return true;
        }
        return false;
    });

    // 2. The razor cuts the clip under x at any height.
    if (view.tool == ToolMode::Razor) {
        // With the razor, hover is reported only for the clip under x, and at holds the x of the
        // cut.
        hit.hovered_clip.reset();
        hit.kind = ClipHit::Kind::RazorMiss;
        last_first([&](const core::Clip& c, const ClipGeometry& g) {
            if (x >= g.left && x <= g.right) {
                hit.kind = ClipHit::Kind::RazorOnClip;
                hit.clip_id = c.id;
                hit.at = x;
                hit.hovered_clip = c.id;
                return true;
            }
            return false;
        });
        return hit;
    }

    auto on_clip = [&](const core::Clip& c, ClipPart part) {
        hit.kind = ClipHit::Kind::OnClip;
        hit.clip_id = c.id;
        hit.part = part;
    };

    // 3. Fade handles, at any height.
    if (last_first([&](const core::Clip& c, const ClipGeometry& g) {
            const bool has_in = c.fade_in_frames > 0;
            const bool has_out = c.fade_out_frames > 0;
            // Clips narrower than 22 px with no fades offer no handles, which leaves their trim
            // edges grabbable.
            if (g.width() < 22.0f && !has_in && !has_out)
                return false;
            // A missing fade's handle is not offered right at the clip's edge,
            // where the trim edge is meant.
            const bool consider_in = has_in || x >= g.left + 1.0f;
            const bool consider_out = has_out || x <= g.right - 1.0f;
            const float din = distance(pointer, g.fade_in_handle);
            const float dout = distance(pointer, g.fade_out_handle);
            // Present fades reach 8.5 px and missing ones 7.5 px; when both handles are in reach,
            // the nearer wins, and a tie goes to the fade in.
            const bool in_reach = consider_in && din <= (has_in ? 8.5f : 7.5f);
            const bool out_reach = consider_out && dout <= (has_out ? 8.5f : 7.5f);
            if (in_reach && (!out_reach || din <= dout)) {
                on_clip(c, ClipPart::FadeIn);
                return true;
            }
            if (out_reach) {
                on_clip(c, ClipPart::FadeOut);
                return true;
            }
            return false;
        }))
        return hit;

    // 4. Trim edges.
    if (last_first([&](const core::Clip& c, const ClipGeometry& g) {
            if (y < g.top - 2.0f || y > g.bottom + 2.0f)
                return false;
            const float width = std::max(g.width(), 1.0f);
            // Clips 24 px or wider get a 7 px reach; narrower ones get a quarter of their width,
            // held between 2.5 and 6 px. Example: a 12 px clip reaches 3 px from each edge. The
            // left edge wins a tie.
            const float reach = width >= 24.0f ? 7.0f : std::clamp(width / 4, 2.5f, 6.0f);
            const float dl = std::fabs(x - g.left);
            const float dr = std::fabs(x - g.right);
            if (dl <= reach && (dl <= dr || dr > reach)) {
                on_clip(c, ClipPart::TrimStart);
                return true;
            }
            if (dr <= reach) {
                on_clip(c, ClipPart::TrimEnd);
                return true;
            }
            return false;
        }))
        return hit;

    // 5. The playhead comes before clip bodies with Select.
    const float xp = axis.x(playhead_frame);
    // Counts only when the playhead is drawn within 4 px of the lane and the pointer is within 5.5
    // px of it.
    const bool playhead_near =
        xp >= lane.min.x - 4.0f && xp <= lane.max.x + 4.0f && std::fabs(x - xp) <= 5.5f;
    if (playhead_near && view.tool == ToolMode::Select) {
        hit.kind = ClipHit::Kind::OnPlayhead;
        hit.at = y;
        return hit;
    }

    // 6. Bodies; with Select only the title bar grabs a clip.
    if (last_first([&](const core::Clip& c, const ClipGeometry& g) {
            // With Select, only the title bar grabs a clip's body; y is still bounded by the box's
            // bottom.
            const float bottom = view.tool == ToolMode::Select ? g.title_bottom : g.bottom;
            if (x >= g.left && x <= g.right && y >= g.top && y <= g.bottom && y <= bottom) {
                on_clip(c, ClipPart::Body);
                hit.hovered_clip = c.id;
                return true;
            }
            return false;
        }))
        return hit;

    // 7.
    if (playhead_near) {
        // With Move, the playhead is grabbed only where no clip body was hit.
        hit.kind = ClipHit::Kind::OnPlayhead;
        hit.at = y;
    }
    return hit;
}

// An active drag decides first: a clip drag, then a playhead drag, then a range drag. Only after
// those does the hover hit. With no hit at all, Select shows Text and the other tools show
// Default.
std::optional<gui::CursorShape> lane_cursor(const LaneCursorState& s) {
    using gui::CursorShape;
    if (s.clip_drag_part) {
        return *s.clip_drag_part == ClipPart::Body ? CursorShape::Grabbing
                                                   : CursorShape::ResizeHorizontal;
    }
    if (s.playhead_drag)
        return CursorShape::ResizeHorizontal;
    if (s.range_dragging)
        return CursorShape::Text;
    if (!s.hover)
        return std::nullopt;
    switch (s.hover->kind) {
        case ClipHit::Kind::RazorMiss:
        case ClipHit::Kind::RazorOnClip:
            return CursorShape::Crosshair;
        case ClipHit::Kind::OnClip:
            return s.hover->part == ClipPart::Body ? CursorShape::Grab
                                                   : CursorShape::ResizeHorizontal;
        case ClipHit::Kind::OnPlayhead:
            return CursorShape::ResizeHorizontal;
        case ClipHit::Kind::Nothing:
            break;
    }
    return s.tool == ToolMode::Select ? CursorShape::Text : CursorShape::Default;
}

}  // namespace quillet::ui
