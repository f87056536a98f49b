// The volume curve over a lane: thin and translucent while the lane edits
// clips; while it shows the automation, at full strength with the dashed 0 dB
// line, the points, and the dragged point's read-out.
#include "quillet/gui/gui.hpp"
#include "quillet/ui/timeline/automation_lane.hpp"
#include "quillet/ui/timeline/timeline_gestures.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"

namespace quillet::ui {

void draw_volume_automation(LaneContext& ctx) {
    const Lane& lane = ctx.lane;
    const core::Track& track = lane.track();
    const auto& points = track.volume_automation;
    const bool shown = track.show_automation;
    // A lane with no points and automation hidden draws nothing; a shown lane with no points still
    // gets its dashed 0 dB line and label.
    if (points.empty() && !shown)
        return;
    const gui::Painter& p = ctx.painter;
    const ThemePalette& palette = ctx.palette;
    const gui::Rect r = lane.rect;
    const AutomationArea area = AutomationArea::of(r);

    if (shown) {
        const float y0 = automation_y(0.0f, area);
        const gui::Color dash = palette.text_faint.tint(90);
        for (const auto& [x0, x1] : zero_db_dashes(r))
            p.line({x0, y0}, {x1, y0}, 0.8f, dash);
        p.text({r.max.x - 6.0f, y0 - 3.0f}, {gui::HAlign::Right, gui::VAlign::Bottom},
               texts::kZeroDbLabel(lane.language), gui::FontId::monospace(8.5f),
               palette.text_faint);
    }
    const std::vector<gui::Vec2> curve = automation_curve(points, r, lane.axis);
    p.polyline(curve, shown ? 1.8f : 1.1f, shown ? palette.accent : palette.accent.tint(110),
               false);
    if (!shown)
        return;

    const AutomationDrag& drag = lane.view.automation_drag;
    // A drag counts here only when it is active and names this lane's track, so a drag in another
    // lane never enlarges a point in this one.
    const bool dragging_here = drag.is_active() && drag.track_id == lane.track_id;
    // Only the indices returned by drawn_automation_points get markers, while the curve above is
    // built from every point.
    for (std::size_t i : drawn_automation_points(points, r, lane.axis)) {
        const gui::Vec2 at{lane.axis.x(points[i].frame), automation_y(points[i].gain_db, area)};
        const bool dragged = dragging_here && drag.point_index == i;
        // The fill and the stroke share one radius. Idle points are control-coloured discs ringed
        // in accent at 4.2. The dragged point is solid accent at 5.5.
        p.circle_filled(at, dragged ? 5.5f : 4.2f, dragged ? palette.accent : palette.control);
        p.circle_stroke(at, dragged ? 5.5f : 4.2f, 1.6f, palette.accent);
        if (!dragged)
            continue;
        // Only the dragged point gets a read-out: a box filled in the text colour with its label
        // in the control colour, inverted against the lane.
        const gui::Rect box = automation_readout_box(at, r);
        p.rect_filled(box, 4.0f, palette.text);
        p.text(box.center(), gui::kCenterCenter, automation_readout_text(points[i], lane.axis.rate),
               gui::FontId::monospace(9.5f), palette.control);
    }
}

}  // namespace quillet::ui
