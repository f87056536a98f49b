// The lane's gestures and their feedback. The canvas already calls each of
// these at its place in a row; what a press, drag or release does to clips,
// ranges, the playhead and automation points is filled in here.
#include "quillet/ui/timeline/timeline_gestures.hpp"

namespace quillet::ui {

void draw_volume_automation(LaneContext& /*lane*/) {}

void draw_snap_feedback(LaneContext& /*lane*/) {}

void draw_lane_feedback(LaneContext& /*lane*/) {}

void automation_lane_gestures(LaneContext& /*lane*/) {}

void clip_lane_gestures(LaneContext& /*lane*/) {}

}  // namespace quillet::ui
