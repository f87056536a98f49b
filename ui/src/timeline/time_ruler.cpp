// The time ruler's interaction and drawing.
//
// Index:
//   [SECTION] Interaction
//   [SECTION] Drawing
#include "quillet/ui/timeline/time_ruler.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/time_text.hpp"
#include "quillet/ui/timeline/marker_labels.hpp"
#include "quillet/ui/timeline/snapping.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::Rect;
using gui::Vec2;

// Builds the axis with its origin at the ruler's left edge, so every x here is measured from
// ruler.min.x at the view's current scroll and zoom.
TimeAxis ruler_axis(const TimelineView& view, Rect ruler, std::uint32_t rate) {
    return TimeAxis::of(view, ruler.min.x, rate);
}

// Hit-tests the marker labels, which sit at the ruler's top-left origin, and gives the id of the
// marker whose label holds p, if any.
std::optional<std::uint64_t> marker_under(const core::Project& project, const TimelineView& view,
                                          Rect ruler, Vec2 p) {
    return marker_at_ruler_point(project.markers, project.sample_rate, view.scroll_seconds,
                                 view.pixels_per_second, ruler.min.x, ruler.min.y, p);
}

}  // namespace

// [SECTION] Interaction -----------------------------------------------------------

RulerOutcome run_ruler(core::Project& project, TimelineView& view, Rect ruler,
                       std::uint64_t playhead_frame, const RulerInput& in) {
    // Starts with no cursor, no request and no repaint, so each step below sets only what it
    // needs.
    RulerOutcome out;
    // With no pointer position there is nothing to hit-test, so the ruler does nothing this frame.
    if (!in.pointer)
        return out;
    const std::uint32_t rate = project.sample_rate;
    const Vec2 p = *in.pointer;

    // 1. The cursor.
    if (view.marker_drag_phase != 2) {
        // Any phase other than 2 means a marker drag is under way, so the grabbing hand wins over
        // every hover shape.
        out.cursor = gui::CursorShape::Grabbing;
    } else if (in.dragged) {
        out.cursor = gui::CursorShape::ResizeHorizontal;
    } else if (in.hovered) {
        // The playhead's x is worked out only while hovering, since only the hover cursor needs
        // it.
        const float playhead_x = ruler_axis(view, ruler, rate).x(playhead_frame);
        if (marker_under(project, view, ruler, p)) {
            out.cursor = gui::CursorShape::Grab;
        } else if (std::abs(p.x - playhead_x) <= 8.0f) {
            out.cursor = gui::CursorShape::ResizeHorizontal;
        } else {
            out.cursor = gui::CursorShape::PointingHand;
        }
    }

    // 2. A drag that starts on a label moves that marker. It is judged where
    //    the button went down: the toolkit starts a drag a few pixels away.
    if (in.drag_started) {
        // Without a recorded press origin the current pointer stands in for it.
        if (auto id = marker_under(project, view, ruler, in.press_origin.value_or(p))) {
            view.marker_drag_id = *id;
            // Phase 0 means the drag has begun but the marker has not moved yet; step 3 relies on
            // it to push undo just once.
            view.marker_drag_phase = 0;
            out.cursor = gui::CursorShape::Grabbing;
        }
    }
    // Both scrubbing and moving a marker scroll at the lanes' edges.
    auto pointer_x = [&] {
        // When edge_autoscroll scrolls the view, the pointer is clamped to the ruler, so a pointer
        // 30 pixels past the right edge acts as if it were on that edge while the view keeps
        // scrolling.
        if (edge_autoscroll(view, ruler.min.x, ruler.max.x, p.x, in.frame_seconds)) {
            out.repaint = true;
            return std::clamp(p.x, ruler.min.x, ruler.max.x);
        }
        return p.x;
    };

    // 3. Moving the marker: on its first frame it jumps under the pointer.
    if (in.dragged && view.marker_drag_phase != 2) {
        // Undo is pushed only on the drag's first moving frame, so a whole drag undoes as one
        // step.
        if (view.marker_drag_phase == 0)
            project.push_undo();
        const float x = pointer_x();
        // The marker's new frame is whatever frame lies under the (possibly clamped) pointer.
        const std::uint64_t frame = ruler_axis(view, ruler, rate).frame_at(x);
        auto& markers = project.markers;
        const auto it = std::find_if(markers.begin(), markers.end(), [&](const core::Marker& m) {
            return m.id == view.marker_drag_id;
        });
        // An unchanged frame skips the sort and the change flag; if no marker has the dragged id,
        // nothing moves but the phase still advances.
        if (it != markers.end() && it->frame != frame) {
            it->frame = frame;
            // The drag follows the marker by its id across the re-sort.
            if (markers.size() >= 2)
                core::sort_markers_by_frame(markers);
            // Set only when the frame really changed, so a still drag does not mark the project as
            // changed.
            project.mark_changed();
        }
        // Phase 1 keeps later frames of this drag from pushing undo again.
        view.marker_drag_phase = 1;
        // Returning here keeps steps 5 and 6 from seeking the playhead while a marker is being
        // moved.
        return out;
    }
    // 4.
    if (in.drag_stopped && view.marker_drag_phase != 2) {
        // The release frame ends the marker drag and returns at once, so the release is never
        // taken as a click that seeks.
        view.marker_drag_phase = 2;
        return out;
    }
    // 5. The marker editor, from a label.
    if (in.double_clicked || in.secondary_clicked) {
        // Off a label, a double or secondary click falls through to step 6 and seeks like a plain
        // click when the toolkit also reports clicked.
        if (auto id = marker_under(project, view, ruler, p)) {
            out.request = TimelineRequest{TimelineRequest::Kind::EditMarker, *id};
            return out;
        }
    }
    // 6. Seeking: a click on a label goes to its marker; otherwise the
    //    playhead goes under the pointer, on every frame of a drag.
    if (view.marker_drag_phase == 2 && (in.clicked || in.dragged)) {
        if (in.clicked) {
            // A click on a label returns even if the id matches no marker, so such a click seeks
            // nowhere.
            if (auto id = marker_under(project, view, ruler, p)) {
                for (const core::Marker& m : project.markers) {
                    if (m.id == *id)
                        out.request = TimelineRequest{TimelineRequest::Kind::Seek, m.frame};
                }
                return out;
            }
        }
        // Only a drag autoscrolls at the edges; a single click seeks to the raw pointer x.
        const float x = in.dragged ? pointer_x() : p.x;
        out.request =
            TimelineRequest{TimelineRequest::Kind::Seek, ruler_axis(view, ruler, rate).frame_at(x)};
    }
    return out;
}

// Picks the play range first, then the loop range, and otherwise the span from 0 to the end of the
// tracks.
std::optional<core::FrameRange> loop_bar_range(const core::Project& project) {
    const std::uint64_t end = core::tracks_end_frame(project.tracks);
    const core::FrameRange range = project.play_range   ? *project.play_range
                                   : project.loop_range ? *project.loop_range
                                                        : core::FrameRange{0, end};
    // An empty or reversed range gives nothing, and so does an empty project even when a range is
    // set: a loop of 48000 to 96000 shows nothing while the tracks end at frame 0.
    if (range.start >= range.end || end == 0)
        return std::nullopt;
    return range;
}

// [SECTION] Drawing ----------------------------------------------------------------

void show_time_ruler(gui::Ui& ui, const ThemePalette& palette, core::Project& project,
                     TimelineView& view, Rect ruler, std::uint64_t playhead_frame,
                     std::optional<TimelineRequest>& request) {
    gui::Gui& gui = ui.gui();
    const gui::Response r = ui.interact(ruler, ui.make_id("time_ruler"), gui::Sense::ClickAndDrag);
    RulerInput in;
    in.hovered = r.hovered;
    in.clicked = r.clicked;
    in.double_clicked = r.double_clicked;
    in.secondary_clicked = r.secondary_clicked;
    in.drag_started = r.drag_started;
    in.dragged = r.dragged;
    in.drag_stopped = r.drag_stopped;
    // The position of the interaction is preferred; the hover pointer is used when the toolkit
    // reports none.
    in.pointer = r.interact_pos ? r.interact_pos : gui.input().pointer;
    in.press_origin = r.press_origin;
    in.frame_seconds = gui.input().frame_seconds;
    const RulerOutcome out = run_ruler(project, view, ruler, playhead_frame, in);
    if (out.cursor)
        gui.set_cursor(*out.cursor);
    if (out.repaint)
        gui.request_repaint();
    // An earlier request is overwritten only when the ruler made one of its own.
    if (out.request)
        request = out.request;

    const gui::Painter p = ui.painter().with_clip(ruler);
    const TimeAxis axis = ruler_axis(view, ruler, project.sample_rate);
    const float x0 = ruler.min.x;
    const float right = ruler.max.x;
    const float top = ruler.min.y;
    // b is the ruler's bottom line, where ticks, the playhead's tip and the snap guides all end.
    const float b = top + kRulerHeight;
    p.rect_filled(ruler, 0.0f, palette.surface);

    // The loop range.
    if (project.loop_enabled) {
        if (const auto range = loop_bar_range(project)) {
            // The bar is clamped to the ruler and drawn only when some of it is left, so a loop
            // lying wholly off-screen draws nothing.
            const float xa = std::max(axis.x(range->start), ruler.min.x);
            const float xb = std::min(axis.x(range->end), ruler.max.x);
            if (xb > xa)
                p.rect_filled({{xa, top + 2.0f}, {xb, top + 6.0f}}, 2.0f, palette.accent);
        }
    }

    // Ticks from the lanes' grid, labelled, with three minor ticks between.
    const double step = grid_step(view.pixels_per_second);
    const double pps = view.pixels_per_second;
    auto x_of = [&](double t) { return x0 + static_cast<float>(pps * (t - view.scroll_seconds)); };
    for (double t : grid_times(view.scroll_seconds, pps, right - x0)) {
        const float x = x_of(t);
        // The 40-pixel margin keeps ticks just off the left edge, whose labels run rightwards into
        // view.
        if (x < x0 - 40.0f || x > right + 40.0f)
            continue;
        p.line({x, b - 8.0f}, {x, b}, 1.0f, palette.border_strong);
        p.text({x + 4.0f, b - 17.0f}, gui::kLeftTop, format_ruler_time(t),
               gui::FontId::monospace(9.5f), palette.text_faint);
        // Minor ticks fall at a quarter, a half and three quarters of the grid step, and each is
        // drawn only inside the ruler.
        for (double q : {0.25, 0.5, 0.75}) {
            const float xm = x_of(t + step * q);
            if (xm >= x0 && xm <= right)
                p.line({xm, b - 4.0f}, {xm, b}, 0.7f, palette.border);
        }
    }

    // The markers' flags; a name is clipped to its box, not shortened.
    for (const core::Marker& m : project.markers) {
        const float x = axis.x(m.frame);
        // The margin is 80 pixels on the left because a flag's label extends to the right of its
        // marker line.
        if (x < x0 - 80.0f || x > right + 20.0f)
            continue;
        const float w = marker_label_width(m.name);
        p.line({x, top + 15.5f}, {x, b}, 1.2f, palette.accent);
        const Rect box{{x, top + 2.0f}, {x + w, top + 15.5f}};
        p.rect_filled(box, 3.0f, palette.accent);
        // The text is clipped to the box less 4 pixels each side, so a long name is cut at the
        // box's edge.
        p.with_clip({{x + 4.0f, box.min.y}, {x + w - 4.0f, box.max.y}})
            .text({x + 4.0f, box.center().y}, gui::kLeftCenter, m.name,
                  gui::FontId::proportional(9.5f), Color::white());
    }

    // The playhead's head, pointing down at the lanes.
    const float xp = axis.x(playhead_frame);
    // The head is 11 pixels wide, so an 8-pixel margin lets a playhead just past an edge still
    // show part of its head.
    if (xp >= x0 - 8.0f && xp <= right + 8.0f) {
        // A pentagon with a flat top 11 pixels wide and its point exactly on b, at the playhead's
        // x.
        const Vec2 head[5] = {{xp - 5.5f, b - 11.0f},
                              {xp + 5.5f, b - 11.0f},
                              {xp + 5.5f, b - 5.0f},
                              {xp, b},
                              {xp - 5.5f, b - 5.0f}};
        p.convex_filled(head, palette.accent_bright);
    }

    // The guides of a snap in progress.
    if (view.snap_indicator) {
        const SnapIndicator& s = *view.snap_indicator;
        // The first guide always exists; the second is optional and is turned into a null pointer
        // that the loop skips.
        for (const SnapGuide* g : {&s.first, s.second ? &*s.second : nullptr}) {
            if (!g)
                continue;
            const float x = axis.x(g->frame);
            // The 6-pixel margin covers the diamond's 4.5-pixel half width and its outline.
            if (x < x0 - 6.0f || x > right + 6.0f)
                continue;
            p.line({x, top + 4.0f}, {x, b}, 1.4f, palette.green);
            const Vec2 diamond[4] = {
                {x, b - 10.0f}, {x + 4.5f, b - 5.5f}, {x, b - 1.0f}, {x - 4.5f, b - 5.5f}};
            p.convex_filled(diamond, palette.control);
            p.polyline(diamond, 1.0f, palette.green, true);
        }
    }
}

}  // namespace quillet::ui
