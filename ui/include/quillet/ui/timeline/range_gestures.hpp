// Time-range selection and playhead drags in a lane whose automation is
// hidden. The clip gestures decide which drag a press starts and call these.
// A range lands in the project's selection (no undo entry, no revision step);
// the playhead moves through a `TimelineRequest::Seek` the frame carries out.
#pragma once

#include <optional>

#include "quillet/ui/timeline/timeline_gestures.hpp"

namespace quillet::ui {

// A range drag from the frame under `press_x` on this lane's track, or (with
// Shift) on all tracks: the selection becomes empty at that frame and the
// playhead is sent there.
void start_range_drag(Lane& lane, float press_x, bool all_tracks);
// A playhead drag of this lane; with `seek` the playhead jumps to the press.
void start_playhead_drag(Lane& lane, float press_x, bool seek);
// A dragged frame without a clip drag of this lane, the pointer at `x` (after
// the edge auto-scroll): the playhead drag of this lane seeks there, else the
// range runs from its anchor to there.
void drag_range_or_playhead(Lane& lane, float x);
// Any drag stop in a lane ends the playhead drag of its track and the range drag.
void end_range_and_playhead_drags(Lane& lane);

// The playhead's grip while it is hovered or dragged: at the pointer's height
// (the lane's middle without one), kept 18 px inside the lane's top and
// bottom; the grip is 7 × 20 px.
struct PlayheadGrip {
    float x = 0.0f;
    float y = 0.0f;
    gui::Rect band;
    gui::Rect grip;
};
std::optional<PlayheadGrip> playhead_grip(gui::Rect lane, float playhead_x,
                                          std::optional<float> pointer_y);
// The playhead's colour: `red` while a recording runs, else `accent_bright`.
gui::Color playhead_colour(const ThemePalette& palette, bool recording);

}  // namespace quillet::ui
