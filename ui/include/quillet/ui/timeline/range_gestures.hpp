// Time-range selection and playhead drags in a lane whose automation is
// hidden. The clip gestures decide which drag a press starts and call these.
#pragma once

#include "quillet/ui/timeline/timeline_gestures.hpp"

namespace quillet::ui {

// A range drag from the frame under `press_x`, on this lane's track or (with
// Shift) on all tracks.
void start_range_drag(Lane& lane, float press_x, bool all_tracks);
// A playhead drag of this lane; with `seek` the playhead jumps to the press.
void start_playhead_drag(Lane& lane, float press_x, bool seek);
// A dragged frame without a clip drag of this lane, the pointer at `x` (after
// the edge auto-scroll).
void drag_range_or_playhead(Lane& lane, float x);
// Any drag stop in a lane ends the playhead drag of its track and the range drag.
void end_range_and_playhead_drags(Lane& lane);

}  // namespace quillet::ui
