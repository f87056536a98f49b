/*
 * Turns pointer x positions into seeks and selections for a lane's range and playhead drags. The
 * start functions record the drag's anchor or owning lane in the view and post a seek request.
 * drag_range_or_playhead then updates either the seek or the selection each frame, and
 * end_range_and_playhead_drags clears both drags. playhead_grip and playhead_colour give the
 * geometry and colour that drawing uses.
 */
#include "quillet/ui/timeline/range_gestures.hpp"

#include <algorithm>

namespace quillet::ui {
namespace {

void seek(Lane& lane, std::uint64_t frame) {
    // Assignment replaces any request already in the slot, so only the last seek set in a frame
    // remains.
    lane.slots.request = TimelineRequest{TimelineRequest::Kind::Seek, frame};
}

core::Selection selection_of(const RangeDrag& d, std::uint64_t a, std::uint64_t b) {
    core::Selection s;
    // Scope 1 limits the selection to the drag's track. Scope 0 leaves track_id as a
    // default-constructed Selection has it.
    if (d.scope == 1)
        s.track_id = d.track_id;
    // The ends are ordered, so dragging left of the anchor works too: anchor 1000 and pointer
    // frame 400 give 400–1000.
    s.start = std::min(a, b);
    s.end = std::max(a, b);
    return s;
}

}  // namespace

void start_range_drag(Lane& lane, float press_x, bool all_tracks) {
    RangeDrag& d = lane.view.range_drag;
    d.anchor = lane.axis.frame_at(press_x);
    d.scope = all_tracks ? 0 : 1;
    d.track_id = lane.track_id;
    // A drag starts with an empty selection at the anchor and seeks the playhead there.
    lane.project.selection = selection_of(d, d.anchor, d.anchor);
    seek(lane, d.anchor);
}

void start_playhead_drag(Lane& lane, float press_x, bool seek_now) {
    lane.view.playhead_drag = PlayheadDrag{1, lane.track_id};
    if (seek_now)
        seek(lane, lane.axis.frame_at(press_x));
}

void drag_range_or_playhead(Lane& lane, float x) {
    const TimelineView& view = lane.view;
    // A playhead drag owned by this lane takes precedence. A range drag is updated only when no
    // such playhead drag is active.
    if (view.playhead_drag.is_active() && view.playhead_drag.track_id == lane.track_id) {
        seek(lane, lane.axis.frame_at(x));
        return;
    }
    if (view.range_drag.is_active()) {
        const RangeDrag& d = view.range_drag;
        lane.project.selection = selection_of(d, d.anchor, lane.axis.frame_at(x));
    }
}

void end_range_and_playhead_drags(Lane& lane) {
    TimelineView& view = lane.view;
    // The playhead drag is cleared only by the lane that owns it. The range drag is cleared
    // whichever lane calls.
    if (view.playhead_drag.is_active() && view.playhead_drag.track_id == lane.track_id)
        view.playhead_drag = PlayheadDrag{};
    view.range_drag = RangeDrag{};
}

std::optional<PlayheadGrip> playhead_grip(gui::Rect lane, float x, std::optional<float> pointer_y) {
    if (!(x >= lane.min.x - 4.0f && x <= lane.max.x + 4.0f))
        return std::nullopt;
    PlayheadGrip g;
    g.x = x;
    // Written so that it holds in a lane lower than 36 px (the bounds cross).
    const float y = pointer_y.value_or(lane.center().y);
    // The grip centre stays 18 px inside the lane. For a lane from 0 to 30, any y gives max(min(y,
    // 12), 18) = 18.
    g.y = std::max(std::min(y, lane.max.y - 18.0f), lane.min.y + 18.0f);
    g.band = {{x - 3.5f, lane.min.y}, {x + 3.5f, lane.max.y}};
    // The grip is 7 px wide and 20 px tall, centred on (x, g.y). The band covers the lane's full
    // height.
    g.grip = {{x - 3.5f, g.y - 10.0f}, {x + 3.5f, g.y + 10.0f}};
    return g;
}

gui::Color playhead_colour(const ThemePalette& palette, bool recording) {
    return recording ? palette.red : palette.accent_bright;
}

}  // namespace quillet::ui
