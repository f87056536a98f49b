// The volume automation of a track over its lane: the curve is drawn when the
// track has points or shows them; while it shows them the lane adds, drags and
// deletes points instead of editing clips, one undo entry per gesture, and
// every change sets the changed flag so the mix follows.
//
// The mappings, the reach and the drawn shapes are plain functions; the
// reducer `run_automation_lane` is one frame of the lane's gestures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet/core/track.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/ui/timeline/timeline_gestures.hpp"

namespace quillet::ui {

// The area the curve uses: lane top + 10 .. lane bottom − 10.
struct AutomationArea {
    float top = 0.0f;
    float bottom = 0.0f;
    float height() const { return bottom - top; }
    static AutomationArea of(gui::Rect lane) { return {lane.min.y + 10.0f, lane.max.y - 10.0f}; }
};

// Drawing: +12 dB at the top, −60 dB at the bottom, 0 dB at top + h / 6.
float automation_y(float gain_db, const AutomationArea& area);
// Editing: the gain under y, 0 dB within ±0.7 dB, kept in −60..+12.
float automation_gain_at(float y, const AutomationArea& area);

// The point within 10 px (straight line) of the pointer: the nearest, the
// lower index on a tie.
std::optional<std::size_t> automation_point_in_reach(std::span<const core::AutomationPoint> points,
                                                     gui::Rect lane, const TimeAxis& axis,
                                                     gui::Vec2 pointer);

// The curve's polyline: with points, from the lane's left edge at the first
// gain (when the first point lies right of it), through every point, to the
// right edge at the last gain (when the last lies left of it); without
// points, the 0 dB line across the lane.
std::vector<gui::Vec2> automation_curve(std::span<const core::AutomationPoint> points,
                                        gui::Rect lane, const TimeAxis& axis);
// The dashes of the 0 dB line: 5 px long every 10 px from the lane's left
// edge, the last cut at the right edge.
std::vector<std::pair<float, float>> zero_db_dashes(gui::Rect lane);
// The points drawn: those within 12 px outside the lane's edges.
std::vector<std::size_t> drawn_automation_points(std::span<const core::AutomationPoint> points,
                                                 gui::Rect lane, const TimeAxis& axis);
// The read-out box of the dragged point: 114 × 16, right of the point and
// above it, kept inside the lane.
gui::Rect automation_readout_box(gui::Vec2 point, gui::Rect lane);
// "{:+.1f} dB @ {time}", or "-∞ dB @ {time}" at −59.5 dB and below.
std::string automation_readout_text(const core::AutomationPoint& point, std::uint32_t rate);

// One frame of the gestures of a lane that shows its automation.
LaneOutcome run_automation_lane(Lane& lane, const LaneInput& input);

}  // namespace quillet::ui
