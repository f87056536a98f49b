// One frame of a lane's clip gestures, in order: drag start (at the press
// origin), dragging, drag stop, click, double-click, then the cursor.
#include "quillet/ui/timeline/clip_gestures.hpp"

#include <algorithm>

#include "quillet/base/numeric.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/ui/timeline/frame_delta.hpp"
#include "quillet/ui/timeline/range_gestures.hpp"
#include "quillet/ui/timeline/snapping.hpp"

namespace quillet::ui {
namespace {

// The shortest length a trim may leave a clip; the refinement at drag stop keeps to the same
// limit.
constexpr std::uint64_t kMinLength = core::kMinTrimLength;

// A linear search by id. The drag keeps the clip's id rather than its index, and each frame looks
// the clip up anew because edits and sorting can move it.
std::optional<std::size_t> clip_index(const core::Track& track, std::uint64_t clip_id) {
    for (std::size_t i = 0; i < track.clips.size(); ++i) {
        if (track.clips[i].id == clip_id)
            return i;
    }
    return std::nullopt;
}

// The number of source frames a trim may reach. Without an asset, the clip's own source end serves
// as the limit, and the saturating add avoids wrapping.
std::uint64_t asset_frames(const core::Clip& clip) {
    return clip.asset ? clip.asset->frames() : base::sat_add(clip.source_offset, clip.length);
}

// Negating the smallest int64 would overflow, so it maps to the largest value instead.
std::int64_t negated(std::int64_t d) {
    return d == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                         : -d;
}

// Records the clip as it was at the press; each drag frame then applies the total delta to these
// values rather than adding to the last frame's result. grab_seconds is the timeline time under
// the press, with the zoom floored at 0.15 px/s so the division stays finite.
void start_clip_drag(Lane& lane, const ClipHit& hit, float press_x) {
    const core::Track& track = lane.track();
    const auto index = clip_index(track, hit.clip_id);
    if (!index)
        return;
    const core::Clip& clip = track.clips[*index];
    TimelineView& view = lane.view;
    ClipDrag d;
    d.track_id = lane.track_id;
    d.clip_id = clip.id;
    d.grab_seconds = view.scroll_seconds + static_cast<double>(press_x - lane.rect.min.x) /
                                               std::max(view.pixels_per_second, 0.15);
    d.start = clip.timeline_start;
    d.source_offset = clip.source_offset;
    d.length = clip.length;
    d.fade_in = clip.fade_in_frames;
    d.fade_out = clip.fade_out_frames;
    d.part = hit.part;
    d.undo_taken = false;
    d.snapped = 0;
    view.clip_drag = d;
    view.selected_clip = ClipRef{lane.track_id, clip.id};
    // Snap candidates are cleared here so that the first drag frame builds them for this drag.
    view.snap_candidates.clear();
}

// The razor starts no drag, since it only acts on click. With Select, shift forces a range drag;
// otherwise a clip comes first, then the playhead, then a range. With Move, a press on empty space
// starts nothing.
void drag_start(Lane& lane, const LaneInput& in) {
    TimelineView& view = lane.view;
    if (view.tool == ToolMode::Razor)
        return;
    const auto origin = in.press_origin ? in.press_origin : in.pointer();
    if (!origin)
        return;
    view.selected_track = lane.track_id;
    const ClipHit hit = clip_hit_test(lane.track().clips, lane.rect, lane.axis.rate,
                                      lane.playhead_frame, view, *origin);
    if (view.tool == ToolMode::Select) {
        if (in.modifiers.shift) {
            start_range_drag(lane, origin->x, true);
        } else if (hit.on_clip()) {
            start_clip_drag(lane, hit, origin->x);
        } else if (hit.kind == ClipHit::Kind::OnPlayhead) {
            start_playhead_drag(lane, origin->x, true);
        } else {
            start_range_drag(lane, origin->x, false);
        }
        return;
    }
    // Move.
    if (hit.on_clip()) {
        start_clip_drag(lane, hit, origin->x);
    } else if (hit.kind == ClipHit::Kind::OnPlayhead) {
        start_playhead_drag(lane, origin->x, false);
    }
}

// Changes the clip from its values at the press by `delta` frames.
void apply_clip_delta(core::Clip& c, const ClipDrag& d, std::int64_t delta) {
    // Each part has its own limits. Body moves the start by delta. Trim start moves the left edge
    // while keeping the right edge fixed in time, and trim end clamps the length within the
    // source. Fades are capped so that both together fit in the clip.
    switch (d.part) {
        case ClipPart::Body:
            c.timeline_start = offset_frame(d.start, delta);
            break;
        case ClipPart::TrimStart: {
            // Never before frame 0 or the source's start, never under 64 frames.
            std::uint64_t start = d.start;
            std::uint64_t offset = d.source_offset;
            std::uint64_t length = d.length;
            if (delta < 0) {
                // -(delta + 1) + 1 gives |delta| without overflowing when delta is the smallest
                // int64. Example: delta -100 with offset 30 and start 500 moves back only 30,
                // giving start 470, offset 0 and the length grown by 30.
                const std::uint64_t back =
                    std::min(static_cast<std::uint64_t>(-(delta + 1)) + 1, std::min(offset, start));
                start -= back;
                offset -= back;
                length = base::sat_add(length, back);
            } else {
                // Moving forward is limited to what leaves kMinLength, so the length never drops
                // below it unless it already started shorter.
                const std::uint64_t forward =
                    std::min(static_cast<std::uint64_t>(delta), base::sat_sub(length, kMinLength));
                start = base::sat_add(start, forward);
                offset += forward;
                length -= forward;
            }
            c.timeline_start = start;
            c.source_offset = offset;
            c.length = length;
            break;
        }
        case ClipPart::TrimEnd: {
            // The longest length is what remains of the source after the offset, but never less
            // than kMinLength, so the clamp bounds stay ordered.
            const std::uint64_t longest =
                std::max(base::sat_sub(asset_frames(c), d.source_offset), kMinLength);
            c.length = std::clamp(offset_frame(d.length, delta), kMinLength, longest);
            break;
        }
        case ClipPart::FadeIn:
            c.fade_in_frames = std::min(offset_frame(d.fade_in, delta),
                                        base::sat_sub(c.length, c.fade_out_frames));
            break;
        case ClipPart::FadeOut:
            // The fade-out handle sits at the right end, so dragging right shortens the fade; that
            // is why the delta is negated.
            c.fade_out_frames = std::min(offset_frame(d.fade_out, negated(delta)),
                                         base::sat_sub(c.length, c.fade_in_frames));
            break;
    }
    // A trim can shorten the clip below its fades, so each fade is cut down to the new length.
    if (d.part == ClipPart::TrimStart || d.part == ClipPart::TrimEnd) {
        c.fade_in_frames = std::min(c.fade_in_frames, c.length);
        c.fade_out_frames = std::min(c.fade_out_frames, c.length);
    }
}

void drag_clip(Lane& lane, const LaneInput& in, float x) {
    core::Project& project = lane.project;
    TimelineView& view = lane.view;
    ClipDrag& d = view.clip_drag;
    // The frame the drag started in is its first drag frame.
    if (!d.undo_taken)
        project.push_undo();
    // A rate of zero is lifted to 1, so the frame conversion never multiplies by zero.
    const double r = static_cast<double>(std::max<std::uint32_t>(lane.axis.rate, 1));
    // The current scroll counts, so an auto-scroll carries the clip along.
    const double pointer_seconds = view.scroll_seconds + static_cast<double>(x - lane.rect.min.x) /
                                                             std::max(view.pixels_per_second, 0.15);
    std::int64_t delta = seconds_to_frame_delta(pointer_seconds - d.grab_seconds, r);

    const auto index = clip_index(lane.track(), d.clip_id);
    SnapResult snap;
    snap.delta = delta;
    // Only moves and trims snap; fade drags use the raw delta. If the clip is gone, the source
    // length comes from the values recorded at the press. Holding Alt turns magnetic snapping off
    // for this frame.
    if (d.part == ClipPart::Body || d.part == ClipPart::TrimStart || d.part == ClipPart::TrimEnd) {
        view.snap_candidates.refresh(project, d.clip_id);
        const std::uint64_t frames = index ? asset_frames(lane.track().clips[*index])
                                           : base::sat_add(d.source_offset, d.length);
        const SnapQuery query{d,
                              frames,
                              delta,
                              lane.playhead_frame,
                              lane.axis.rate,
                              view.pixels_per_second,
                              view.magnetic_snap && !in.modifiers.alt,
                              lane.language};
        snap = snap_clip_drag(project, view.snap_candidates, query);
        delta = snap.delta;
    }
    // A clip that went away while dragged (by id) is left alone.
    if (index)
        apply_clip_delta(project.tracks.edit(lane.track_index).clips[*index], d, delta);
    lane.slots.changed = true;
    // Set after the edit, so later frames of the same gesture add no further undo entries.
    d.undo_taken = true;
    // Remembers whether this frame snapped; drag_stop skips the zero-crossing refinement for a
    // snapped trim.
    d.snapped = snap.snapped ? 1 : 0;
    update_snap_indicator(view.snap_indicator, snap, d.track_id, d.clip_id, in.now);
    view.snap_candidates.expect_own_step(project);
}

void dragging(Lane& lane, const LaneInput& in, LaneOutcome& out) {
    const auto pointer = in.pointer();
    if (!pointer)
        return;
    const TimelineView& view = lane.view;
    const bool clip = lane_owns_clip_drag(lane);
    // A range drag counts in any lane, but a playhead drag counts only in the lane it started in.
    const bool other =
        view.range_drag.is_active() ||
        (view.playhead_drag.is_active() && view.playhead_drag.track_id == lane.track_id);
    // Nothing left to drive (a press that started nothing, or a drag an Undo
    // ended): the rest of the gesture changes nothing.
    if (!clip && !other)
        return;
    float x = pointer->x;
    // As in the automation lane, an edge autoscroll clamps x into the lane and asks for a repaint;
    // the clip then follows the scroll because drag_clip reads the current scroll.
    if (edge_autoscroll(lane.view, lane.rect.min.x, lane.rect.max.x, x, in.frame_seconds)) {
        x = std::clamp(x, lane.rect.min.x, lane.rect.max.x);
        out.repaint = true;
    }
    if (clip) {
        drag_clip(lane, in, x);
    } else {
        drag_range_or_playhead(lane, x);
    }
}

// A trim's edge moves onto the nearest zero crossing, unless it snapped.
void refine_to_zero_crossing(core::Clip& c, ClipPart part, std::uint32_t rate) {
    // Clips without an asset have no samples to search, so they are left as they are.
    if (!c.asset)
        return;
    const std::uint64_t window = core::zero_crossing_window(rate);
    // The end moves to the zero crossing nearest the source end, but only when the length stays
    // above kMinLength.
    if (part == ClipPart::TrimEnd) {
        const std::uint64_t z =
            c.asset->nearest_zero_crossing(base::sat_add(c.source_offset, c.length), window);
        if (z > base::sat_add(c.source_offset, kMinLength))
            c.length = z - c.source_offset;
        return;
    }
    const std::uint64_t z = c.asset->nearest_zero_crossing(c.source_offset, window);
    const std::uint64_t source_end = base::sat_add(c.source_offset, c.length);
    // The start is refined only if at least kMinLength remains before the source end, and only if
    // moving back would not take the timeline start below frame 0.
    if (source_end < z || source_end - z < kMinLength)
        return;
    if (z < c.source_offset && c.source_offset - z > c.timeline_start)
        return;
    // The timeline start shifts by the same amount as the source offset, so the clip's audio stays
    // where it was in time.
    c.timeline_start = offset_frame(c.timeline_start, frame_difference(z, c.source_offset));
    c.source_offset = z;
    c.length = source_end - z;
}

void drag_stop(Lane& lane) {
    core::Project& project = lane.project;
    TimelineView& view = lane.view;
    if (lane_owns_clip_drag(lane)) {
        const ClipDrag d = view.clip_drag;
        core::Track& track = project.tracks.edit(lane.track_index);
        const bool trim = d.part == ClipPart::TrimStart || d.part == ClipPart::TrimEnd;
        // The zero-crossing refinement runs only for an unsnapped trim and only when the project
        // enables it.
        if (d.snapped == 0 && trim && project.snap_zero_crossing) {
            if (const auto index = clip_index(track, d.clip_id))
                refine_to_zero_crossing(track.clips[*index], d.part, project.sample_rate);
        }
        // A move or trim can change the clips' start order, so the list is sorted again before
        // crossfades are worked out.
        core::sort_clips_by_start(track.clips);
        const bool fade = d.part == ClipPart::FadeIn || d.part == ClipPart::FadeOut;
        // Crossfades are recomputed after moves and trims; fade drags leave them untouched.
        if (project.auto_crossfade && !fade)
            track.apply_auto_crossfades();
        view.clip_drag = ClipDrag{};
        view.snap_indicator.reset();
        view.snap_candidates.clear();
        lane.slots.changed = true;
    }
    // Runs whether or not a clip drag ended, so range and playhead drags also end on this frame.
    end_range_and_playhead_drags(lane);
}

// A click selects the lane's track and the first clip whose half-open span [start, end) holds the
// frame. With Select it also clears the project selection and asks for a seek to that frame.
void click(Lane& lane, const LaneInput& in) {
    const auto pointer = in.pointer();
    if (!pointer)
        return;
    TimelineView& view = lane.view;
    const std::uint64_t f = lane.axis.frame_at(pointer->x);
    view.selected_track = lane.track_id;
    if (view.tool == ToolMode::Razor) {
        // The panel splits after the canvas returns.
        lane.slots.split = std::pair{lane.track_id, f};
        return;
    }
    std::optional<ClipRef> under;
    for (const core::Clip& c : lane.track().clips) {
        if (c.timeline_start <= f && f < c.end()) {
            under = ClipRef{lane.track_id, c.id};
            break;
        }
    }
    view.selected_clip = under;
    if (view.tool == ToolMode::Select) {
        lane.project.selection.reset();
        lane.slots.request = TimelineRequest{TimelineRequest::Kind::Seek, f};
    }
}

// A double-click on a present fade's handle removes the fade.
void double_click(Lane& lane, const LaneInput& in) {
    const auto pointer = in.pointer();
    TimelineView& view = lane.view;
    if (!pointer || view.tool == ToolMode::Razor)
        return;
    const ClipHit hit = clip_hit_test(lane.track().clips, lane.rect, lane.axis.rate,
                                      lane.playhead_frame, view, *pointer);
    if (!hit.on_clip() || (hit.part != ClipPart::FadeIn && hit.part != ClipPart::FadeOut))
        return;
    const auto index = clip_index(lane.track(), hit.clip_id);
    if (!index)
        return;
    const core::Clip& clip = lane.track().clips[*index];
    const bool fade_in = hit.part == ClipPart::FadeIn;
    // A handle with no fade behind it changes nothing and adds no undo entry.
    if ((fade_in ? clip.fade_in_frames : clip.fade_out_frames) == 0)
        return;
    lane.project.push_undo();
    core::Clip& c = lane.project.tracks.edit(lane.track_index).clips[*index];
    (fade_in ? c.fade_in_frames : c.fade_out_frames) = 0;
    lane.slots.changed = true;
}

}  // namespace

bool lane_owns_clip_drag(const Lane& lane) {
    return lane.view.clip_drag.is_active() && lane.view.clip_drag.track_id == lane.track_id;
}

// Unlike the automation lane, every flagged gesture runs in turn, so one frame carrying both a
// drag stop and a click handles both.
LaneOutcome run_clip_lane(Lane& lane, const LaneInput& in) {
    LaneOutcome out;
    if (in.drag_started)
        drag_start(lane, in);
    if (in.dragged)
        dragging(lane, in, out);
    if (in.drag_stopped)
        drag_stop(lane);
    if (in.clicked)
        click(lane, in);
    if (in.double_clicked)
        double_click(lane, in);

    const TimelineView& view = lane.view;
    LaneCursorState cursor;
    cursor.tool = view.tool;
    if (lane_owns_clip_drag(lane))
        cursor.clip_drag_part = view.clip_drag.part;
    cursor.playhead_drag =
        view.playhead_drag.is_active() && view.playhead_drag.track_id == lane.track_id;
    // A range drag sets the cursor only on frames that actually drag.
    cursor.range_dragging = in.dragged && view.range_drag.is_active();
    // A drag decides the cursor; only without one does the hit test.
    const bool drag_decides =
        cursor.clip_drag_part || cursor.playhead_drag || cursor.range_dragging;
    if (!drag_decides && in.hovered && in.hover_pos) {
        cursor.hover = clip_hit_test(lane.track().clips, lane.rect, lane.axis.rate,
                                     lane.playhead_frame, view, *in.hover_pos);
    }
    out.cursor = lane_cursor(cursor);
    return out;
}

}  // namespace quillet::ui
