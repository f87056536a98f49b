// The places where the lane's pointer gestures plug into the canvas: clip
// moves, trims, fades and the razor; range selection and playhead drags;
// volume automation; magnetic snapping and its feedback. The canvas calls each
// at its step of a row; every one receives the same description of the lane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quillet/core/project.hpp"
#include "quillet/gui/painter.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"
#include "quillet/ui/timeline/track_header.hpp"

namespace quillet::ui {

struct LaneContext {
    gui::Ui& ui;
    const gui::Painter& painter;
    core::Project& project;
    TimelineView& view;
    std::size_t track_index = 0;
    std::uint64_t track_id = 0;
    gui::Rect lane;
    TimeAxis axis;
    // The lane's interaction area this frame.
    const gui::Response& response;
    const ThemePalette& palette;
    Language language = Language::English;
    std::uint64_t playhead_frame = 0;
    TimelineSlots& slots;
};

// The volume curve and its points, when the track has points or shows them.
void draw_volume_automation(LaneContext& lane);
// The snap guides of a clip drag in progress.
void draw_snap_feedback(LaneContext& lane);
// Hover and drag feedback of clips, razor and playhead (automation hidden).
void draw_lane_feedback(LaneContext& lane);
// The lane's gestures: automation editing when shown, else clips, razor,
// range and playhead.
void automation_lane_gestures(LaneContext& lane);
void clip_lane_gestures(LaneContext& lane);

}  // namespace quillet::ui
