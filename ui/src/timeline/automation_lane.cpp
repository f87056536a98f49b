// The volume automation lane's mappings and gestures. The gestures run in a
// fixed order each frame, and the first that applies ends the lane's handling:
// delete (double or secondary click on a point), drag start, dragging, drag
// stop, click.
#include "quillet/ui/timeline/automation_lane.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/gui/input.hpp"
#include "quillet/ui/text/time_text.hpp"
#include "quillet/ui/timeline/snapping.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"

namespace quillet::ui {
namespace {

// Radius in pixels around a drawn point within which the pointer counts as on it; the test in
// automation_point_in_reach is inclusive, so a point exactly 10 px away is still in reach.
constexpr float kReach = 10.0f;

// The automation drag lives in the shared view, so only the lane whose track id matches it may
// continue or stop the drag; every other lane ignores it.
bool owns_drag(const Lane& lane) {
    return lane.view.automation_drag.is_active() &&
           lane.view.automation_drag.track_id == lane.track_id;
}

// Uses the lane's axis as it was when the frame began; dragging rebuilds its own axis because an
// autoscroll can move the view during the frame.
std::optional<std::size_t> in_reach(const Lane& lane, gui::Vec2 pointer) {
    return automation_point_in_reach(lane.track().volume_automation, lane.rect, lane.axis, pointer);
}

// Inserts (or updates) the point under the pointer after an undo snapshot.
std::size_t insert_point(Lane& lane, gui::Vec2 p) {
    // The snapshot comes first so that Undo restores the track without the new point.
    lane.project.push_undo();
    // The gain comes from the pointer's height, and the frame comes from its x through the lane
    // axis; the returned index is what a drag start stores as the dragged point.
    const float gain = automation_gain_at(p.y, AutomationArea::of(lane.rect));
    const std::size_t index = lane.project.tracks.edit(lane.track_index)
                                  .set_automation_point(lane.axis.frame_at(p.x), gain);
    lane.slots.changed = true;
    return index;
}

// Needs a double or secondary click with a known position, and a point within reach of it;
// otherwise returns false so that the later gestures get their turn.
bool delete_point(Lane& lane, const LaneInput& in) {
    if (!(in.double_clicked || in.secondary_clicked) || !in.interact_pos)
        return false;
    const auto index = in_reach(lane, *in.interact_pos);
    if (!index)
        return false;
    lane.project.push_undo();
    auto& points = lane.project.tracks.edit(lane.track_index).volume_automation;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(*index));
    // Erasing shifts every later point down by one, so the stored drag is cleared rather than left
    // naming another point or an index past the end.
    lane.view.automation_drag = AutomationDrag{};
    lane.slots.changed = true;
    return true;
}

// Phase 0 means no undo has been taken yet; a newly inserted point starts at phase 1 because
// insert_point already pushed one, so the whole gesture stays one undo entry.
void drag_start(Lane& lane, const LaneInput& in) {
    // Judged where the button went down: a quick drag has left the point's
    // reach by the frame the drag starts.
    const auto p = in.press_origin ? in.press_origin : in.interact_pos;
    if (!p)
        return;
    // Pressing on the lane also selects its track, whether a point is grabbed or created.
    lane.view.selected_track = lane.track_id;
    if (const auto index = in_reach(lane, *p)) {
        lane.view.automation_drag = AutomationDrag{lane.track_id, *index, 0};
        return;
    }
    const std::size_t index = insert_point(lane, *p);
    lane.view.automation_drag = AutomationDrag{lane.track_id, index, 1};
}

void dragging(Lane& lane, const LaneInput& in, LaneOutcome& out) {
    const auto pointer = in.pointer();
    if (!pointer)
        return;
    AutomationDrag& d = lane.view.automation_drag;
    // A grabbed point takes its undo snapshot on its first moved frame only, since the phase is
    // set to 1 at the end of every call.
    if (d.phase == 0)
        lane.project.push_undo();
    float x = pointer->x;
    // Near the lane's edges the view scrolls; x is then clamped into the lane so the point follows
    // the visible edge, and a repaint is asked for.
    if (edge_autoscroll(lane.view, lane.rect.min.x, lane.rect.max.x, x, in.frame_seconds)) {
        x = std::clamp(x, lane.rect.min.x, lane.rect.max.x);
        out.repaint = true;
    }
    std::size_t index = d.point_index;
    // If the track now has no point at the stored index, nothing is edited, but the drag is kept.
    if (index < lane.track().volume_automation.size()) {
        // The axis follows a scroll made above.
        const TimeAxis axis = TimeAxis::of(lane.view, lane.rect.min.x, lane.axis.rate);
        auto& points = lane.project.tracks.edit(lane.track_index).volume_automation;
        points[index].frame = axis.frame_at(x);
        points[index].gain_db = automation_gain_at(pointer->y, AutomationArea::of(lane.rect));
        // Back into frame order; a neighbour on the same frame stays beside it
        // until the drag stops.
        while (index > 0 && points[index].frame < points[index - 1].frame) {
            std::swap(points[index], points[index - 1]);
            --index;
        }
        while (index + 1 < points.size() && points[index + 1].frame < points[index].frame) {
            std::swap(points[index], points[index + 1]);
            ++index;
        }
        lane.slots.changed = true;
    }
    // The new index is stored because the swaps may have moved the point; phase 1 keeps later
    // frames from pushing another undo.
    d = AutomationDrag{lane.track_id, index, 1};
}

// The dragged point wins its frame: any other point there goes, within the
// gesture's undo entry, so the track keeps at most one point per frame.
void drag_stop(Lane& lane) {
    // The drag is cleared before any check, so the drag ends even when nothing needs merging.
    const AutomationDrag d = lane.view.automation_drag;
    lane.view.automation_drag = AutomationDrag{};
    const auto& points = lane.track().volume_automation;
    // Phase 0 means the point was pressed but never moved, so no frame can be shared.
    if (d.phase != 1 || d.point_index >= points.size())
        return;
    const std::uint64_t frame = points[d.point_index].frame;
    // The points are in frame order, so any other point on the same frame must be an adjacent
    // neighbour.
    const bool shared =
        (d.point_index > 0 && points[d.point_index - 1].frame == frame) ||
        (d.point_index + 1 < points.size() && points[d.point_index + 1].frame == frame);
    if (!shared)
        return;
    auto& edited = lane.project.tracks.edit(lane.track_index).volume_automation;
    // Copied out because erase_if removes the dragged point along with the others on that frame.
    const core::AutomationPoint kept = edited[d.point_index];
    std::erase_if(edited, [&](const core::AutomationPoint& p) { return p.frame == frame; });
    // Example: frames [100, 200 (dragged), 200, 300] become [100, 300] after the erase;
    // lower_bound for 200 lands at position 1, giving [100, 200, 300].
    const auto at = std::lower_bound(
        edited.begin(), edited.end(), frame,
        [](const core::AutomationPoint& p, std::uint64_t f) { return p.frame < f; });
    edited.insert(at, kept);
    lane.slots.changed = true;
}

// A click on an existing point only selects the track, and a click on empty lane space adds a
// point there.
void click(Lane& lane, const LaneInput& in) {
    const auto p = in.pointer();
    if (!p)
        return;
    lane.view.selected_track = lane.track_id;
    if (!in_reach(lane, *p))
        insert_point(lane, *p);
}

}  // namespace

// Maps gain linearly over 72 dB, with +12 dB at the top of the area and -60 dB at the bottom; a
// NaN gain is drawn at the bottom. Example: 0 dB in an area 72 px tall lies (12 - 0) / 72 × 72 =
// 12 px below the top.
float automation_y(float gain_db, const AutomationArea& a) {
    const float g = std::clamp(std::isnan(gain_db) ? -60.0f : gain_db, -60.0f, 12.0f);
    return a.top + a.height() * std::clamp((12.0f - g) / 72.0f, 0.0f, 1.0f);
}

// The inverse of automation_y. A zero height is floored to 1 to avoid dividing by zero, and a NaN
// t falls to the bottom. Any result within 0.7 dB of zero becomes exactly 0 dB; with top 0 and
// height 72, a y of 12.5 gives -0.5 dB and so returns 0.
float automation_gain_at(float y, const AutomationArea& a) {
    const float t = std::clamp((y - a.top) / std::max(a.height(), 1.0f), 0.0f, 1.0f);
    const float g = 12.0f - 72.0f * (std::isnan(t) ? 1.0f : t);
    if (std::fabs(g) < 0.7f)
        return 0.0f;
    return std::clamp(g, -60.0f, 12.0f);
}

// Picks the nearest point by straight-line pixel distance; because the comparison is strict, a tie
// keeps the lower index. An empty list returns nullopt.
std::optional<std::size_t> automation_point_in_reach(std::span<const core::AutomationPoint> points,
                                                     gui::Rect lane, const TimeAxis& axis,
                                                     gui::Vec2 pointer) {
    const AutomationArea area = AutomationArea::of(lane);
    std::optional<std::size_t> best;
    float best_distance = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float d = std::hypot(pointer.x - axis.x(points[i].frame),
                                   pointer.y - automation_y(points[i].gain_db, area));
        if (d <= kReach && (!best || d < best_distance)) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// With no points, the curve is a flat 0 dB line across the lane. Otherwise the first and last
// gains extend level to the lane edges when those points lie inside the lane; the two extra slots
// in the reserve are for those ends.
std::vector<gui::Vec2> automation_curve(std::span<const core::AutomationPoint> points,
                                        gui::Rect lane, const TimeAxis& axis) {
    const AutomationArea area = AutomationArea::of(lane);
    std::vector<gui::Vec2> line;
    if (points.empty()) {
        const float y0 = automation_y(0.0f, area);
        return {{lane.min.x, y0}, {lane.max.x, y0}};
    }
    line.reserve(points.size() + 2);
    const float first_x = axis.x(points.front().frame);
    if (first_x > lane.min.x)
        line.push_back({lane.min.x, automation_y(points.front().gain_db, area)});
    for (const core::AutomationPoint& p : points)
        line.push_back({axis.x(p.frame), automation_y(p.gain_db, area)});
    const float last_x = axis.x(points.back().frame);
    if (last_x < lane.max.x)
        line.push_back({lane.max.x, automation_y(points.back().gain_db, area)});
    return line;
}

// Dashes are 5 px long and start every 10 px, and the last dash is cut at the lane's right edge.
// Example: a lane from 0 to 23 gives (0, 5), (10, 15), (20, 23); an empty or inverted lane gives
// none.
std::vector<std::pair<float, float>> zero_db_dashes(gui::Rect lane) {
    std::vector<std::pair<float, float>> dashes;
    for (float x = lane.min.x; x < lane.max.x; x += 10.0f)
        dashes.emplace_back(x, std::min(x + 5.0f, lane.max.x));
    return dashes;
}

// Keeps points up to 12 px outside the lane, so a marker cut by the edge is still drawn.
std::vector<std::size_t> drawn_automation_points(std::span<const core::AutomationPoint> points,
                                                 gui::Rect lane, const TimeAxis& axis) {
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float x = axis.x(points[i].frame);
        if (x >= lane.min.x - 12.0f && x <= lane.max.x + 12.0f)
            drawn.push_back(i);
    }
    return drawn;
}

// The 114 × 16 box sits 10 px right of and 18 px above the point. It is pushed left to end 4 px
// inside the right edge, but the left and top margins of 4 px win when the lane is narrower.
// Example: a lane from 0 to 200 with the point at x 150 gives min(160, 82), so the left edge is
// 82.
gui::Rect automation_readout_box(gui::Vec2 point, gui::Rect lane) {
    const float left = std::max(std::min(point.x + 10.0f, lane.max.x - 118.0f), lane.min.x + 4.0f);
    const float top = std::max(point.y - 18.0f, lane.min.y + 4.0f);
    return gui::Rect::from_min_size({left, top}, {114.0f, 16.0f});
}

// Gains at or below -59.5 dB use the silent wording instead of a number.
std::string automation_readout_text(const core::AutomationPoint& point, std::uint32_t rate) {
    const std::string time = format_mm_ss(point.frame, rate);
    if (point.gain_db <= -59.5f)
        return texts::kAutomationReadoutSilent.format(Language::English, time);
    return texts::kAutomationReadout.format(Language::English, static_cast<double>(point.gain_db),
                                            time);
}

LaneOutcome run_automation_lane(Lane& lane, const LaneInput& in) {
    LaneOutcome out;
    // The first rule that applies ends the frame's handling.
    if (delete_point(lane, in)) {
    } else if (in.drag_started) {
        drag_start(lane, in);
    } else if (in.dragged && owns_drag(lane)) {
        dragging(lane, in, out);
    } else if (in.drag_stopped && owns_drag(lane)) {
        drag_stop(lane);
    } else if (in.clicked) {
        click(lane, in);
    }

    // This lane's own drag shows Grabbing. Otherwise a hovered pointer shows Grab over a point and
    // Crosshair elsewhere, where a click would add a point. With no hover the cursor is left
    // unset.
    if (owns_drag(lane)) {
        out.cursor = gui::CursorShape::Grabbing;
    } else if (in.hovered && in.hover_pos) {
        out.cursor =
            in_reach(lane, *in.hover_pos) ? gui::CursorShape::Grab : gui::CursorShape::Crosshair;
    }
    return out;
}

}  // namespace quillet::ui
