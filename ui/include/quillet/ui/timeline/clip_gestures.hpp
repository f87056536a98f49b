// Editing clips with the mouse in a lane whose automation is hidden: select
// with a click, move along the track, trim either edge, drag a fade, remove a
// fade with a double-click, cut with the razor. Every gesture that changes
// the project takes one undo snapshot (before its first change) and sets the
// changed flag, which the panel turns into one revision step per frame.
//
// `run_clip_lane` is the reducer of one frame: the lane's reports in, the
// project and the view changed, the cursor and repaint wish out. The canvas
// calls it after drawing the lane; tests call it with made-up reports.
#pragma once

#include "quillet/ui/timeline/clip_hit_test.hpp"
#include "quillet/ui/timeline/timeline_gestures.hpp"

namespace quillet::ui {

LaneOutcome run_clip_lane(Lane& lane, const LaneInput& input);

// The clip drag of this lane's track, when one runs.
bool lane_owns_clip_drag(const Lane& lane);

}  // namespace quillet::ui
