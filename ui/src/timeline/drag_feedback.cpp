// What the user sees of a clip gesture: the fade handles, the hovered or
// dragged part with its badge, the razor's cut line, and the guides,
// brackets and diamonds of a magnetic snap across every lane. Drawing only
// reads; it runs before the frame's gestures.
//
// Index:
//   [SECTION] Shapes
//   [SECTION] Snap guides
//   [SECTION] Hover and drag feedback
//   [SECTION] Playhead grip
#include <algorithm>
#include <chrono>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/time_text.hpp"
#include "quillet/ui/timeline/clip_gestures.hpp"
#include "quillet/ui/timeline/drag_badge.hpp"
#include "quillet/ui/timeline/range_gestures.hpp"
#include "quillet/ui/timeline/snapping.hpp"
#include "quillet/ui/timeline/timeline_gestures.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::Vec2;

// [SECTION] Shapes ----------------------------------------------------------------

// A filled triangle pointing left (dir −1) or right (+1) with its tip at `tip`.
void arrow(const gui::Painter& p, Vec2 tip, float dir, float depth, float half_height,
           Color colour) {
    // The base sits `depth` behind the tip, on the side opposite `dir`. With tip.x 100, dir +1 and
    // depth 3.2, the base is at x 96.8, so a positive dir points right.
    const float base = tip.x - dir * depth;
    const Vec2 pts[3] = {tip, {base, tip.y - half_height}, {base, tip.y + half_height}};
    p.convex_filled(pts, colour);
}

void diamond(const gui::Painter& p, Vec2 c, float s, Color fill, Color outline) {
    // A rhombus with half-diagonal s around c, running top, right, bottom, left. It is filled
    // first and then outlined by a closed 1.1 px polyline, so the outline lies over the fill.
    const Vec2 pts[4] = {{c.x, c.y - s}, {c.x + s, c.y}, {c.x, c.y + s}, {c.x - s, c.y}};
    p.convex_filled(pts, fill);
    p.polyline(pts, 1.1f, outline, true);
}

// A bracket on a clip edge at x: a vertical line over the clip and two 2 px
// ticks from its ends, pointing `dir` (+1 right, −1 left) by 8 px.
void bracket(const gui::Painter& p, float x, float top, float bottom, float width, float dir,
             Color colour) {
    // The spine is inset 1 px at each end, so the two ticks drawn at top + 1 and bottom − 1 start
    // exactly at its ends.
    p.line({x, top + 1.0f}, {x, bottom - 1.0f}, width, colour);
    p.line({x, top + 1.0f}, {x + dir * 8.0f, top + 1.0f}, 2.0f, colour);
    p.line({x, bottom - 1.0f}, {x + dir * 8.0f, bottom - 1.0f}, 2.0f, colour);
}

// A linear scan by id over the track's clips. The returned pointer points into track.clips. An id
// that matches no clip gives nullptr, and callers then draw nothing for it.
const core::Clip* find_clip(const core::Track& track, std::uint64_t id) {
    for (const core::Clip& c : track.clips) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

double seconds_of(std::uint64_t frames, std::uint32_t rate) {
    // A rate of 0 is treated as 1, so the division never divides by zero and the frame count comes
    // back unchanged as seconds.
    return static_cast<double>(frames) / static_cast<double>(std::max<std::uint32_t>(rate, 1));
}

// [SECTION] Snap guides ------------------------------------------------------------

void draw_guide(const LaneContext& ctx, const SnapIndicator& indicator, const SnapGuide& guide,
                float g) {
    const Lane& lane = ctx.lane;
    const gui::Painter& p = ctx.painter;
    const ThemePalette& palette = ctx.palette;
    // The guide is skipped when its x lies more than 10 px beyond either side of the lane.
    const float x = lane.axis.x(guide.frame);
    if (x < lane.rect.min.x - 10.0f || x > lane.rect.max.x + 10.0f)
        return;
    const Color green = palette.green;
    // The band alpha grows with the glow g as 34·g + 20, capped at 255: g = 0 gives 20 and g = 1
    // gives 54. At g = 1 the band's half-width 2.5 + 3.5·g is 6 px, making the band 12 px wide.
    const auto band_alpha =
        static_cast<std::uint8_t>(std::min(static_cast<int>(34.0f * g) + 20, 255));
    const float half = 2.5f + 3.5f * g;
    p.rect_filled({{x - half, lane.rect.min.y}, {x + half, lane.rect.max.y}}, 0.0f,
                  green.tint(band_alpha));
    p.line({x, lane.rect.min.y}, {x, lane.rect.max.y}, 1.4f + 0.8f * g, green);

    const float top = lane.rect.min.y + 4.0f;
    const float bottom = lane.rect.max.y - 4.0f;
    const core::Track& track = lane.track();
    // One bracket per partner clip edge on this lane. Partners on another track, or whose clip id
    // is not in this track, draw nothing. A partner at a clip start gets ticks pointing right,
    // into that clip; otherwise the ticks point left.
    for (const SnapPartner& partner : guide.partners) {
        if (partner.track_id != lane.track_id || !find_clip(track, partner.clip_id))
            continue;
        bracket(p, x, top, bottom, 2.5f + 0.6f * g, partner.at_start ? 1.0f : -1.0f, green);
    }
    // The dragged clip's brackets are drawn only on the dragged clip's own lane. A clip whose
    // start and end both equal the guide frame gets both brackets.
    if (indicator.track_id == lane.track_id) {
        if (const core::Clip* dragged = find_clip(track, indicator.clip_id)) {
            // The dragged clip's own edge, ticks pointing into the clip.
            if (dragged->timeline_start == guide.frame)
                bracket(p, x, top, bottom, 2.6f + 0.7f * g, 1.0f, green);
            if (dragged->end() == guide.frame)
                bracket(p, x, top, bottom, 2.6f + 0.7f * g, -1.0f, green);
        }
    }
    // Diamonds cap the guide at the top and bottom insets. Their half-diagonal grows with the
    // glow, from 3.7 px at g = 0 to 5.2 px at g = 1.
    const float s = 3.7f + 1.5f * g;
    diamond(p, {x, top + 1.0f}, s, palette.control, green);
    diamond(p, {x, bottom - 1.0f}, s, palette.control, green);
}

// [SECTION] Hover and drag feedback ----------------------------------------------------

struct Badge {
    // The badge text is already localised and formatted. draw_lane_feedback may wrap it with the
    // snap target's label before painting.
    std::string text;
    // x and y are the badge's anchor point as handed to paint_badge.
    float x = 0.0f;
    float y = 0.0f;
    // Set only for trim and body badges while this lane holds the snap indicator. Fade badges
    // always leave it false.
    bool snapped = false;
};

void draw_fade_handle(const LaneContext& ctx, const core::Clip& clip, const ClipGeometry& g,
                      bool fade_in, bool dragging) {
    const gui::Painter& p = ctx.painter;
    const ThemePalette& palette = ctx.palette;
    // A fade length of 0 means the clip has no such fade. In that case a faint slope previews the
    // ramp the fade would take, and the handle is still drawn so it can be grabbed.
    const std::uint64_t length = fade_in ? clip.fade_in_frames : clip.fade_out_frames;
    if (length == 0) {
        // The slope a fade would take.
        const float w = std::min(g.width() * 0.4f, 22.0f);
        const Color slope = palette.accent.tint(130);
        if (fade_in) {
            p.line({g.left, g.bottom}, {g.left + w, g.title_bottom}, 1.1f, slope);
        } else {
            p.line({g.right - w, g.title_bottom}, {g.right, g.bottom}, 1.1f, slope);
        }
    }
    const Vec2 h = fade_in ? g.fade_in_handle : g.fade_out_handle;
    // The handle grows from 4.8 to 5.4 px while dragged. It is drawn as an outer control-coloured
    // ring, a fill that turns accent when dragged, and an accent stroke.
    const float r = dragging ? 5.4f : 4.8f;
    p.circle_stroke(h, r + 1.1f, 1.1f, palette.control);
    p.circle_filled(h, r, dragging ? palette.accent : palette.control);
    p.circle_stroke(h, r, 1.8f, palette.accent);
    // The arrows' tips sit r + 6.5 px either side of the handle centre. At r 4.8 that is 11.3 px
    // out.
    arrow(p, {h.x - (r + 6.5f), h.y}, -1.0f, 3.2f, 2.304f, palette.accent);
    arrow(p, {h.x + (r + 6.5f), h.y}, 1.0f, 3.2f, 2.304f, palette.accent);
}

void draw_trim_edge(const LaneContext& ctx, const ClipGeometry& g, bool at_start, bool dragging,
                    Color c) {
    const gui::Painter& p = ctx.painter;
    const gui::Rect lane = ctx.lane.rect;
    const float edge = at_start ? g.left : g.right;
    // Edges more than 10 px outside the lane draw nothing, matching the margin used for snap
    // guides.
    if (edge < lane.min.x - 10.0f || edge > lane.max.x + 10.0f)
        return;
    p.line({edge, g.top + 2.0f}, {edge, g.bottom - 2.0f}, 2.0f, c);
    const float hw = dragging ? 3.0f : 2.5f;
    const float cy = (g.title_bottom + g.bottom) / 2;
    // The grip is 44% of the body below the title, clamped to 16–30 px. A 50 px body gives 22 px;
    // a 100 px body gives 44, clamped to 30.
    const float h = std::clamp((g.bottom - g.title_bottom) * 0.44f, 16.0f, 30.0f);
    const gui::Rect grip{{edge - hw, cy - h / 2}, {edge + hw, cy + h / 2}};
    p.rect_filled(grip, 3.0f, c);
    p.rect_stroke(grip, 3.0f, 1.0f, ctx.palette.control);
    // A short inner line, 48% of the grip's height, drawn over the grip in a softened control
    // colour.
    p.line({edge, cy - h * 0.24f}, {edge, cy + h * 0.24f}, 1.0f, ctx.palette.control.tint(210));
    arrow(p, {edge - (hw + 6.5f), cy}, -1.0f, 3.6f, 2.592f, c);
    arrow(p, {edge + (hw + 6.5f), cy}, 1.0f, 3.6f, 2.592f, c);
}

void draw_body_grip(const LaneContext& ctx, const ClipGeometry& g, bool dragging, Color c) {
    const gui::Painter& p = ctx.painter;
    // vl and vr bound the visible part of the clip within the lane, so the grip follows what is on
    // screen when the clip is partly scrolled off.
    const float vl = std::max(g.left, ctx.lane.rect.min.x);
    const float vr = std::min(g.right, ctx.lane.rect.max.x);
    if (vr - vl > 8.0f)
        p.line({vl + 3.0f, g.top + 1.0f}, {vr - 3.0f, g.top + 1.0f}, 2.0f, c);
    // The six-dot grip (three columns by two rows) needs at least 64 visible px. It sits 14 px in
    // from the visible right edge and is brighter while dragging.
    if (vr - vl >= 64.0f) {
        const Color dots = ctx.palette.text.tint(dragging ? 210 : 135);
        const float cy = (g.top + g.title_bottom) / 2;
        for (float dx : {-3.4f, 0.0f, 3.4f}) {
            for (float dy : {-2.2f, 2.2f})
                p.circle_filled({vr - 14.0f + dx, cy + dy}, 1.0f, dots);
        }
    }
}

// The hovered or dragged part of a clip, and the text of the drag's badge.
std::optional<Badge> draw_active_part(const LaneContext& ctx, const core::Clip& clip, ClipPart part,
                                      bool dragging, bool snap_here) {
    const Lane& lane = ctx.lane;
    const ThemePalette& palette = ctx.palette;
    // The geometry is recomputed from the clip, the lane rect and the axis. c turns green while
    // this lane holds the snap indicator.
    const ClipGeometry g = clip_rect(clip, lane.rect, lane.axis);
    const std::uint32_t rate = lane.axis.rate;
    const Color c = snap_here ? palette.green : palette.accent;
    // Each part draws its own feedback. A badge comes back only while dragging; hovering draws the
    // part alone.
    switch (part) {
        case ClipPart::FadeIn:
        case ClipPart::FadeOut: {
            const bool fade_in = part == ClipPart::FadeIn;
            draw_fade_handle(ctx, clip, g, fade_in, dragging);
            if (!dragging)
                return std::nullopt;
            const Vec2 h = fade_in ? g.fade_in_handle : g.fade_out_handle;
            const double seconds =
                seconds_of(fade_in ? clip.fade_in_frames : clip.fade_out_frames, rate);
            const auto& text = fade_in ? texts::kBadgeFadeIn : texts::kBadgeFadeOut;
            // The fade badge sits 12 px below the handle and shows the fade length in seconds.
            return Badge{text.format(lane.language, seconds), h.x, h.y + 12.0f, false};
        }
        case ClipPart::TrimStart:
        case ClipPart::TrimEnd: {
            const bool at_start = part == ClipPart::TrimStart;
            draw_trim_edge(ctx, g, at_start, dragging, c);
            if (!dragging)
                return std::nullopt;
            // The clip length in seconds appears in both trim badges, beside the mm:ss time of the
            // edge being trimmed.
            const double length = seconds_of(clip.length, rate);
            const std::string text =
                at_start ? texts::kBadgeTrimStart.format(
                               lane.language, format_mm_ss(clip.timeline_start, rate), length)
                         : texts::kBadgeTrimEnd.format(lane.language,
                                                       format_mm_ss(clip.end(), rate), length);
            // The trim badge is anchored at the dragged edge, 6 px below the title strip.
            return Badge{text, at_start ? g.left : g.right, g.title_bottom + 6.0f, snap_here};
        }
        case ClipPart::Body: {
            draw_body_grip(ctx, g, dragging, c);
            if (!dragging)
                return std::nullopt;
            // The move badge is centred on the visible part of the clip, so it stays in view when
            // the clip runs past the lane's edge.
            const float vl = std::max(g.left, lane.rect.min.x);
            const float vr = std::min(g.right, lane.rect.max.x);
            return Badge{
                texts::kBadgeMove.format(lane.language, format_mm_ss(clip.timeline_start, rate)),
                (vl + vr) / 2, g.title_bottom + 6.0f, snap_here};
        }
    }
    // Reached only for a ClipPart value outside the listed cases.
    return std::nullopt;
}

void draw_razor_preview(const LaneContext& ctx, const ClipHit& hit) {
    const Lane& lane = ctx.lane;
    const gui::Painter& p = ctx.painter;
    const ThemePalette& palette = ctx.palette;
    const auto pointer = ctx.response.hover_pos;
    // The preview follows the hover position. With no pointer, nothing is drawn.
    if (!pointer)
        return;
    const float x = pointer->x;
    // A miss draws only a faint full-height line. A hit draws a full-accent line inset 4 px, a
    // marker and a time badge.
    if (hit.kind == ClipHit::Kind::RazorMiss) {
        p.line({x, lane.rect.min.y}, {x, lane.rect.max.y}, 1.3f, palette.accent.tint(110));
        return;
    }
    const float top = lane.rect.min.y + 4.0f;
    const float bottom = lane.rect.max.y - 4.0f;
    p.line({x, top}, {x, bottom}, 1.3f, palette.accent);
    // An 8 px wide triangle at the top of the cut line, pointing down with its apex 5 px below the
    // top.
    const Vec2 tri[3] = {{x - 4.0f, top}, {x + 4.0f, top}, {x, top + 5.0f}};
    p.convex_filled(tri, palette.accent);
    const std::string text =
        texts::kBadgeCut.format(lane.language, format_mm_ss(lane.axis.frame_at(x), lane.axis.rate));
    // The badge shows the frame under the pointer as mm:ss, placed 22 px above the inset bottom.
    paint_badge(p, palette.control, palette.text, lane.rect, text, std::nullopt, x, bottom - 22.0f);
}

// [SECTION] Playhead grip -----------------------------------------------------------

void draw_playhead_grip(const LaneContext& ctx, bool dragging) {
    const Lane& lane = ctx.lane;
    const gui::Painter& p = ctx.painter;
    const ThemePalette& palette = ctx.palette;
    // A press position, when present, wins over the hover position. The grip then follows the
    // pointer being dragged.
    const auto pointer =
        ctx.response.interact_pos ? ctx.response.interact_pos : ctx.response.hover_pos;
    const auto g = playhead_grip(lane.rect, lane.axis.x(lane.playhead_frame),
                                 pointer ? std::optional(pointer->y) : std::nullopt);
    // playhead_grip gives nothing when the playhead lies more than 4 px outside the lane.
    if (!g)
        return;
    // The colour is red while recording and accent_bright otherwise. The band is that colour at
    // alpha 26.
    const Color c = playhead_colour(palette, lane.recording);
    p.rect_filled(g->band, 0.0f, c.tint(26));
    p.line({g->x, lane.rect.min.y}, {g->x, lane.rect.max.y}, 2.2f, c);
    p.rect_filled(g->grip, 3.0f, palette.control);
    p.rect_stroke(g->grip, 3.0f, 1.3f, c);
    p.line({g->x, g->y - 5.0f}, {g->x, g->y + 5.0f}, 1.1f, c);
    arrow(p, {g->x - 9.0f, g->y}, -1.0f, 3.4f, 2.448f, c);
    arrow(p, {g->x + 9.0f, g->y}, 1.0f, 3.4f, 2.448f, c);
    if (dragging) {
        // While dragging, a badge shows the playhead's mm:ss. It sits 24 px above the grip centre
        // but no higher than 6 px below the lane top.
        paint_badge(p, palette.control, palette.text, lane.rect,
                    format_mm_ss(lane.playhead_frame, lane.axis.rate), std::nullopt, g->x,
                    std::max(g->y - 24.0f, lane.rect.min.y + 6.0f));
    }
}

}  // namespace

void draw_snap_feedback(LaneContext& ctx) {
    const std::optional<SnapIndicator>& indicator = ctx.lane.view.snap_indicator;
    if (!indicator)
        return;
    // t is the number of seconds since the current snap target was taken, measured against the
    // frame time in ctx.now.
    const double t = std::chrono::duration<double>(ctx.now - indicator->snapped_at).count();
    // The glow plays once per new target; it needs frames while it does.
    if (t < kSnapGlowSeconds)
        ctx.painter.gui().request_repaint();
    // One glow value drives both guides, so the first and second snap targets pulse together.
    const float g = snap_glow(t);
    draw_guide(ctx, *indicator, indicator->first, g);
    if (indicator->second)
        draw_guide(ctx, *indicator, *indicator->second, g);
}

void draw_lane_feedback(LaneContext& ctx) {
    const Lane& lane = ctx.lane;
    const TimelineView& view = lane.view;
    const ThemePalette& palette = ctx.palette;
    const gui::Painter& p = ctx.painter;
    const core::Track& track = lane.track();
    const gui::Rect r = lane.rect;

    // 1. Handles of the fades the clips have.
    for (const core::Clip& clip : track.clips) {
        // Clips for which clip_layout gives nothing are skipped before their geometry is computed.
        if (!clip_layout(clip, r, lane.axis))
            continue;
        const ClipGeometry g = clip_rect(clip, r, lane.axis);
        for (const auto& [has, h] : {std::pair{clip.fade_in_frames > 0, g.fade_in_handle},
                                     std::pair{clip.fade_out_frames > 0, g.fade_out_handle}}) {
            // Small 3.1 px handles mark existing fades. A handle is drawn only when its x lies
            // within 4 px of the lane.
            if (has && h.x >= r.min.x - 4.0f && h.x <= r.max.x + 4.0f) {
                p.circle_filled(h, 3.1f, palette.control);
                p.circle_stroke(h, 3.1f, 1.2f, palette.accent);
            }
        }
    }

    // owns_drag and playhead_drag are per lane. Either one stops the hover hit test, so a drag's
    // feedback is never mixed with hover feedback.
    const bool owns_drag = lane_owns_clip_drag(lane);
    const bool playhead_drag =
        view.playhead_drag.is_active() && view.playhead_drag.track_id == lane.track_id;
    // The hovered part shows only while this lane's drags leave it alone.
    std::optional<ClipHit> hover;
    // The hit test runs only when the lane is hovered with a known pointer position and no drag of
    // this lane is active.
    if (!owns_drag && !playhead_drag && ctx.response.hovered && ctx.response.hover_pos) {
        hover = clip_hit_test(track.clips, r, lane.axis.rate, lane.playhead_frame, view,
                              *ctx.response.hover_pos);
    }

    // 2. Where the hovered clip's missing fades would be grabbed.
    if (hover && hover->hovered_clip && view.tool != ToolMode::Razor && !owns_drag &&
        !playhead_drag) {
        if (const core::Clip* clip = find_clip(track, *hover->hovered_clip)) {
            const ClipGeometry g = clip_rect(*clip, r, lane.axis);
            // Hints for missing fades show only on clips at least 44 px wide. They are drawn
            // smaller than real handles, with a faint outline.
            if (g.width() >= 44.0f) {
                for (const auto& [missing, h] :
                     {std::pair{clip->fade_in_frames == 0, g.fade_in_handle},
                      std::pair{clip->fade_out_frames == 0, g.fade_out_handle}}) {
                    if (missing) {
                        p.circle_filled(h, 3.0f, palette.control);
                        p.circle_stroke(h, 3.0f, 1.0f, palette.text_faint);
                    }
                }
            }
        }
    }

    // 3. The dragged part, else the hovered one, with the drag's badge.
    const bool snap_here = view.snap_indicator && view.snap_indicator->track_id == lane.track_id;
    // Only a drag owned by this lane yields a badge. The hovered branch passes dragging as false,
    // and draw_active_part then returns no badge.
    std::optional<Badge> badge;
    if (owns_drag) {
        if (const core::Clip* clip = find_clip(track, view.clip_drag.clip_id))
            badge = draw_active_part(ctx, *clip, view.clip_drag.part, true, snap_here);
    } else if (hover && hover->on_clip() && !playhead_drag) {
        if (const core::Clip* clip = find_clip(track, hover->clip_id))
            draw_active_part(ctx, *clip, hover->part, false, snap_here);
    }
    if (badge) {
        std::optional<Color> fill;
        // snapped is true only when snap_here was, and snap_here requires view.snap_indicator to
        // be set. The indicator is therefore present when its first label is read here.
        if (badge->snapped) {
            badge->text = texts::kBadgeSnapped.format(lane.language, badge->text,
                                                      view.snap_indicator->first.label);
            fill = palette.green;
        }
        paint_badge(p, palette.control, palette.text, r, badge->text, fill, badge->x, badge->y);
    }

    // 4. The razor's cut.
    if (hover &&
        (hover->kind == ClipHit::Kind::RazorOnClip || hover->kind == ClipHit::Kind::RazorMiss))
        draw_razor_preview(ctx, *hover);

    // 5. The playhead's grip, hovered or dragged.
    if (playhead_drag || (hover && hover->kind == ClipHit::Kind::OnPlayhead))
        draw_playhead_grip(ctx, playhead_drag);
}

}  // namespace quillet::ui
