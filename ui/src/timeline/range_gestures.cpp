#include "quillet/ui/timeline/range_gestures.hpp"

namespace quillet::ui {

// Pressing where no clip part lies selects nothing yet.
void start_range_drag(Lane& /*lane*/, float /*press_x*/, bool /*all_tracks*/) {}

void start_playhead_drag(Lane& /*lane*/, float /*press_x*/, bool /*seek*/) {}

void drag_range_or_playhead(Lane& /*lane*/, float /*x*/) {}

void end_range_and_playhead_drags(Lane& lane) {
    TimelineView& view = lane.view;
    if (view.playhead_drag.is_active() && view.playhead_drag.track_id == lane.track_id)
        view.playhead_drag = PlayheadDrag{};
    view.range_drag = RangeDrag{};
}

}  // namespace quillet::ui
