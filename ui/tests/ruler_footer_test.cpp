#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "lane_rig.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/scroll_footer.hpp"
#include "quillet/ui/timeline/time_ruler.hpp"
#include "quillet/ui/timeline/zoom.hpp"

using namespace quillet;
using namespace quillet::ui;
using namespace quillet::ui::testing;
using gui::CursorShape;
using K = TimelineRequest::Kind;

namespace {

// The ruler from x 242 to 1242 at y 20, at 80 px/s and 8000 Hz: one point is
// 100 frames, frame f lies at x = 242 + f / 100.
const gui::Rect kRuler{{242, 20}, {1242, 54}};

struct Ruler {
    core::Project project{kRate};
    TimelineView view;
    std::uint64_t playhead = 0;
    std::vector<TimelineRequest> requests;

    Ruler() {
        view.pixels_per_second = 80.0;
        // Labels: "Intro" at x 342 (39 px wide), "Verse" at x 542.
        project.markers = {{11, 10000, "Intro", 0}, {12, 30000, "Verse", 0}};
    }

    RulerOutcome frame(RulerInput in) {
        in.frame_seconds = 1.0f / 60.0f;
        const RulerOutcome out = run_ruler(project, view, kRuler, playhead, in);
        if (out.request)
            requests.push_back(*out.request);
        return out;
    }
    RulerOutcome click(Vec2 p, bool second = false) {
        RulerInput in;
        in.hovered = true;
        in.clicked = true;
        in.double_clicked = second;
        in.pointer = p;
        in.press_origin = p;
        return frame(in);
    }
    RulerOutcome secondary(Vec2 p) {
        RulerInput in;
        in.hovered = true;
        in.secondary_clicked = true;
        in.pointer = p;
        return frame(in);
    }
    RulerOutcome drag(Vec2 from, Vec2 to, bool first) {
        RulerInput in;
        in.drag_started = first;
        in.dragged = true;
        in.pointer = to;
        in.press_origin = from;
        return frame(in);
    }
    RulerOutcome release(Vec2 p) {
        RulerInput in;
        in.drag_stopped = true;
        in.pointer = p;
        return frame(in);
    }
};

}  // namespace

TEST(TimeRuler, MarkerDragsMoveTheMarkerWithOneUndoEntry) {
    Ruler r;
    // Grabbed 30 px right of its line: on the first frame the marker jumps
    // under the pointer (x 402, frame 16000), it does not move by the drag.
    r.drag({372, 30}, {402, 30}, true);
    EXPECT_EQ(r.view.marker_drag_phase, 1);
    EXPECT_EQ(r.project.markers[0].frame, 16000u);
    EXPECT_EQ(r.project.undo_stack.size(), 1u);
    EXPECT_EQ(r.project.revision, 2u);
    EXPECT_TRUE(r.project.dirty);
    // Past "Verse": re-sorted, and the drag stays on its marker by id.
    r.drag({372, 30}, {600, 30}, false);
    ASSERT_EQ(r.project.markers[1].id, 11u);
    EXPECT_EQ(r.project.markers[1].frame, 35800u);
    r.drag({372, 30}, {650, 30}, false);
    EXPECT_EQ(r.project.markers[1].frame, 40800u);
    EXPECT_EQ(r.project.revision, 4u);
    // A frame without movement does not raise the revision.
    r.drag({372, 30}, {650, 30}, false);
    EXPECT_EQ(r.project.revision, 4u);
    r.release({650, 30});
    EXPECT_EQ(r.view.marker_drag_phase, 2);
    EXPECT_EQ(r.project.undo_stack.size(), 1u);
    // Moving a marker seeks nowhere.
    EXPECT_TRUE(r.requests.empty());
    ASSERT_TRUE(r.project.undo());
    EXPECT_EQ(r.project.markers[0].frame, 10000u);
    EXPECT_EQ(r.project.markers[0].id, 11u);
}

TEST(TimeRuler, ClicksSeekAndOpenTheMarkerEditor) {
    Ruler r;
    // A click on a label seeks to its marker; a double click and a right click
    // on it ask for the editor and nothing else.
    r.click({360, 30});
    EXPECT_EQ(r.requests.back(), (TimelineRequest{K::Seek, 10000}));
    r.click({360, 30}, true);
    EXPECT_EQ(r.requests.back(), (TimelineRequest{K::EditMarker, 11}));
    r.secondary({545, 30});
    EXPECT_EQ(r.requests.back(), (TimelineRequest{K::EditMarker, 12}));
    EXPECT_EQ(r.requests.size(), 3u);
    // Away from the labels: a double click seeks twice and opens nothing; a
    // right click does nothing.
    r.requests.clear();
    r.click({800, 45});
    r.click({800, 45}, true);
    r.secondary({800, 45});
    EXPECT_EQ(r.requests, (std::vector<TimelineRequest>{{K::Seek, 55800}, {K::Seek, 55800}}));
    // Scrubbing seeks on every drag frame, from wherever it starts.
    r.requests.clear();
    r.drag({700, 45}, {710, 45}, true);
    r.drag({700, 45}, {720, 45}, false);
    r.release({720, 45});
    EXPECT_EQ(r.requests, (std::vector<TimelineRequest>{{K::Seek, 46800}, {K::Seek, 47800}}));
    EXPECT_EQ(r.view.marker_drag_phase, 2);
    EXPECT_TRUE(r.project.undo_stack.empty());
}

TEST(TimeRuler, UndoDuringAMarkerDragLeavesAScrub) {
    ui::testing::AppFixture f;
    App& app = *f.app;
    app.project.sample_rate = kRate;
    app.project.markers = {{11, 10000, "Intro", 0}};
    app.timeline_view.pixels_per_second = 80.0;
    auto frame = [&](RulerInput in) {
        in.frame_seconds = 1.0f / 60.0f;
        return run_ruler(app.project, app.timeline_view, kRuler, 0, in);
    };
    RulerInput in;
    in.drag_started = true;
    in.dragged = true;
    in.press_origin = Vec2{350, 30};
    in.pointer = Vec2{400, 30};
    frame(in);
    EXPECT_EQ(app.project.markers[0].frame, 15800u);
    run_command(app, *f.gui, Command{CommandKind::Undo});
    EXPECT_EQ(app.project.markers[0].frame, 10000u);
    EXPECT_EQ(app.timeline_view.marker_drag_phase, 2);
    // The rest of the gesture scrubs and leaves the marker alone.
    in = RulerInput{};
    in.dragged = true;
    in.pointer = Vec2{500, 30};
    const RulerOutcome out = frame(in);
    EXPECT_EQ(out.request, (TimelineRequest{K::Seek, 25800}));
    EXPECT_EQ(app.project.markers[0].frame, 10000u);
}

TEST(TimeRuler, Cursor) {
    struct Case {
        const char* what;
        std::uint8_t phase;
        bool dragged;
        bool hovered;
        Vec2 p;
        std::optional<CursorShape> cursor;
    };
    const Case cases[] = {
        {"moving a marker", 1, true, true, {600, 30}, CursorShape::Grabbing},
        {"scrubbing", 2, true, true, {600, 30}, CursorShape::ResizeHorizontal},
        {"over a label", 2, false, true, {350, 30}, CursorShape::Grab},
        {"8 px from the playhead", 2, false, true, {950, 45}, CursorShape::ResizeHorizontal},
        {"9 px from it", 2, false, true, {951, 45}, CursorShape::PointingHand},
        {"elsewhere", 2, false, true, {700, 45}, CursorShape::PointingHand},
        {"not hovered", 2, false, false, {700, 45}, std::nullopt},
    };
    for (const Case& c : cases) {
        Ruler r;
        r.playhead = 70000;  // x 942
        r.view.marker_drag_phase = c.phase;
        RulerInput in;
        in.hovered = c.hovered;
        in.dragged = c.dragged;
        in.pointer = c.p;
        EXPECT_EQ(r.frame(in).cursor, c.cursor) << c.what;
    }
}

TEST(TimeRuler, LoopBarRange) {
    core::Project p(kRate);
    EXPECT_FALSE(loop_bar_range(p));  // empty project
    p.loop_range = core::FrameRange{100, 200};
    EXPECT_FALSE(loop_bar_range(p));  // still empty
    p.tracks.push_back(core::Track::create("t", 0));
    p.tracks.edit(0).clips = {make_clip(0, 5000)};
    EXPECT_EQ(loop_bar_range(p), (core::FrameRange{100, 200}));
    p.play_range = core::FrameRange{300, 900};
    EXPECT_EQ(loop_bar_range(p), (core::FrameRange{300, 900}));
    p.play_range = core::FrameRange{900, 900};
    EXPECT_FALSE(loop_bar_range(p));
    p.play_range.reset();
    p.loop_range.reset();
    EXPECT_EQ(loop_bar_range(p), (core::FrameRange{0, 5000}));
}

namespace {

// A footer 20 px high under a panel from x 0 to 1142: the lanes (and the bar)
// start at x0 242, 900 px wide.
const gui::Rect kFooter{{0, 600}, {1142, 620}};
constexpr float kX0 = 242.0f;

ScrollbarInput bar_drag(Vec2 from, Vec2 to, bool first) {
    ScrollbarInput in;
    in.drag_started = first;
    in.dragged = true;
    in.press_origin = from;
    in.pointer = to;
    return in;
}

}  // namespace

TEST(ScrollFooter, GeometryOfANewProject) {
    const core::Project p(kRate);
    TimelineView v;
    const ScrollbarGeometry g = scrollbar_geometry(kFooter, kX0, v, p);
    EXPECT_DOUBLE_EQ(g.visible, 7.5);
    EXPECT_DOUBLE_EQ(g.extent, 27.5);
    EXPECT_EQ(g.xs, 248.0f);
    EXPECT_EQ(g.xe, 1136.0f);
    EXPECT_EQ(g.length, 888.0f);
    EXPECT_NEAR(g.xb - g.xa, 888.0 * 7.5 / 27.5, 1e-3);
    EXPECT_EQ(g.end_zone, 7.0f);
    // A short project still gets 27.5 s; a long one 1.25 × its length + 15.
    core::Project q(kRate);
    q.tracks.push_back(core::Track::create("t", 0));
    q.tracks.edit(0).clips = {make_clip(0, 100 * kRate)};
    EXPECT_DOUBLE_EQ(scrollbar_geometry(kFooter, kX0, v, q).extent, 140.0);
    // A thumb narrower than 28 px is widened about its centre, and kept on
    // the track at its ends.
    v.pixels_per_second = 24000.0;
    const ScrollbarGeometry thin = scrollbar_geometry(kFooter, kX0, v, q);
    EXPECT_EQ(thin.xb - thin.xa, 28.0f);
    EXPECT_EQ(thin.xa, 248.0f);
    EXPECT_EQ(thin.end_zone, 4.5f);
    // A footer narrower than the thumb: the track's start wins.
    const ScrollbarGeometry narrow = scrollbar_geometry({{0, 600}, {260, 620}}, kX0, v, q);
    EXPECT_EQ(narrow.xa, 248.0f);
    EXPECT_EQ(narrow.xb, 272.0f);
}

TEST(ScrollFooter, BarDragsFromTheirSnapshot) {
    core::Project p(kRate);
    p.tracks.push_back(core::Track::create("t", 0));
    p.tracks.edit(0).clips = {make_clip(0, 100 * kRate)};  // E = 140 s
    auto start = [&](double scroll, double pps) {
        TimelineView v;
        v.scroll_seconds = scroll;
        v.pixels_per_second = pps;
        return v;
    };
    // The thumb: 900 px / 120 px/s = 7.5 s shown from 20 s.
    {
        TimelineView v = start(20.0, 120.0);
        const ScrollbarGeometry g = scrollbar_geometry(kFooter, kX0, v, p);
        const float mid = (g.xa + g.xb) / 2;
        EXPECT_EQ(run_scrollbar(v, p, g, bar_drag({mid, 610}, {mid + 1, 610}, true)), std::nullopt);
        EXPECT_EQ(v.scrollbar_drag.mode, ScrollbarDragMode::Thumb);
        // Every frame against the snapshot: 88.8 px is a tenth of the track,
        // 14 s; the extent stays frozen while the project grows.
        p.tracks.edit(0).clips[0].length = 200 * kRate;
        for (int i = 0; i < 3; ++i) {
            run_scrollbar(v, p, scrollbar_geometry(kFooter, kX0, v, p),
                          bar_drag({mid, 610}, {mid + 88.8f, 610}, false));
        }
        EXPECT_NEAR(v.scroll_seconds, 34.0, 1e-4);
        EXPECT_DOUBLE_EQ(scrollbar_geometry(kFooter, kX0, v, p).extent, 140.0);
        // Far right: clamped at E − V.
        run_scrollbar(v, p, scrollbar_geometry(kFooter, kX0, v, p),
                      bar_drag({mid, 610}, {5000, 610}, false));
        EXPECT_DOUBLE_EQ(v.scroll_seconds, 140.0 - 7.5);
        ScrollbarInput stop;
        stop.drag_stopped = true;
        run_scrollbar(v, p, scrollbar_geometry(kFooter, kX0, v, p), stop);
        EXPECT_FALSE(v.scrollbar_drag.is_active());
        p.tracks.edit(0).clips[0].length = 100 * kRate;
    }
    // The right end: the left edge of the view stays; the limits hold.
    {
        TimelineView v = start(20.0, 120.0);
        const ScrollbarGeometry g = scrollbar_geometry(kFooter, kX0, v, p);
        run_scrollbar(v, p, g, bar_drag({g.xb - 2, 610}, {g.xb, 610}, true));
        ASSERT_EQ(v.scrollbar_drag.mode, ScrollbarDragMode::RightEnd);
        run_scrollbar(v, p, g, bar_drag({g.xb - 2, 610}, {g.xb - 2 + 44.4f, 610}, false));
        EXPECT_NEAR(v.pixels_per_second, 900.0 / (7.5 + 7.0), 1e-3);
        EXPECT_DOUBLE_EQ(v.scroll_seconds, 20.0);
        run_scrollbar(v, p, g, bar_drag({g.xb - 2, 610}, {1e6f, 610}, false));
        EXPECT_DOUBLE_EQ(v.pixels_per_second, kMinPixelsPerSecond);
        run_scrollbar(v, p, g, bar_drag({g.xb - 2, 610}, {-1e6f, 610}, false));
        EXPECT_DOUBLE_EQ(v.pixels_per_second, kMaxPixelsPerSecond);
    }
    // The left end: the right edge of the view (27.5 s) stays fixed in time.
    {
        TimelineView v = start(20.0, 120.0);
        const ScrollbarGeometry g = scrollbar_geometry(kFooter, kX0, v, p);
        run_scrollbar(v, p, g, bar_drag({g.xa + 2, 610}, {g.xa, 610}, true));
        ASSERT_EQ(v.scrollbar_drag.mode, ScrollbarDragMode::LeftEnd);
        run_scrollbar(v, p, g, bar_drag({g.xa + 2, 610}, {g.xa + 2 - 44.4f, 610}, false));
        EXPECT_NEAR(v.scroll_seconds, 13.0, 1e-4);
        EXPECT_NEAR(v.scroll_seconds + 900.0 / v.pixels_per_second, 27.5, 1e-9);
        run_scrollbar(v, p, g, bar_drag({g.xa + 2, 610}, {g.xb + 400, 610}, false));
        EXPECT_NEAR(v.scroll_seconds + 900.0 / v.pixels_per_second, 27.5, 1e-9);
        EXPECT_NEAR(v.pixels_per_second, kMaxPixelsPerSecond, 1e-6);
    }
    // Beside the thumb a press jumps (the thumb centres on it, at the bar's
    // start at the least); a click does the same; a click on the thumb nothing.
    {
        TimelineView v = start(60.0, 120.0);
        const ScrollbarGeometry g = scrollbar_geometry(kFooter, kX0, v, p);
        run_scrollbar(v, p, g, bar_drag({g.xs + 44.4f, 610}, {g.xs + 50, 610}, true));
        EXPECT_NEAR(v.scroll_seconds, 7.0 - 3.75, 1e-4);
        EXPECT_EQ(v.scrollbar_drag.mode, ScrollbarDragMode::Thumb);
        EXPECT_NEAR(v.scrollbar_drag.scroll_at_start, 7.0 - 3.75, 1e-4);
        TimelineView c = start(60.0, 120.0);
        ScrollbarInput click;
        click.clicked = true;
        click.pointer = Vec2{g.xs + 1, 610};
        run_scrollbar(c, p, g, click);
        EXPECT_EQ(c.scroll_seconds, 0.0);
        TimelineView t = start(60.0, 120.0);
        click.pointer = Vec2{(g.xa + g.xb) / 2, 610};
        run_scrollbar(t, p, g, click);
        EXPECT_EQ(t.scroll_seconds, 60.0);
        // A double click fits the project and ends any drag.
        ScrollbarInput twice = click;
        twice.double_clicked = true;
        v.scrollbar_drag.mode = ScrollbarDragMode::Thumb;
        run_scrollbar(v, p, g, twice);
        EXPECT_FALSE(v.scrollbar_drag.is_active());
        EXPECT_EQ(v.scroll_seconds, 0.0);
    }
}

TEST(ScrollFooter, CursorZoomTextAndOverview) {
    const core::Project p(kRate);
    TimelineView v;
    const ScrollbarGeometry g = scrollbar_geometry(kFooter, kX0, v, p);  // thumb 248..490
    struct Case {
        float x;
        std::optional<CursorShape> cursor;
    };
    const Case cases[] = {{600, CursorShape::PointingHand},
                          {g.xa + 7, CursorShape::ResizeHorizontal},
                          {g.xa + 8, CursorShape::Grab},
                          {g.xb - 7, CursorShape::ResizeHorizontal},
                          {g.xb + 4, CursorShape::ResizeHorizontal},
                          {g.xb + 4.5f, CursorShape::PointingHand}};
    for (const Case& c : cases) {
        TimelineView w;
        ScrollbarInput in;
        in.hovered = true;
        in.pointer = Vec2{c.x, 610};
        EXPECT_EQ(run_scrollbar(w, p, g, in), c.cursor) << c.x;
    }
    TimelineView dragging;
    dragging.scrollbar_drag.mode = ScrollbarDragMode::Thumb;
    EXPECT_EQ(run_scrollbar(dragging, p, g, ScrollbarInput{}), CursorShape::Grabbing);
    dragging.scrollbar_drag.mode = ScrollbarDragMode::LeftEnd;
    EXPECT_EQ(run_scrollbar(dragging, p, g, ScrollbarInput{}), CursorShape::ResizeHorizontal);

    EXPECT_EQ(zoom_text(120.0), "120 px/s");
    EXPECT_EQ(zoom_text(999.4), "999 px/s");
    EXPECT_EQ(zoom_text(2400.0), "2.4k px/s");
    EXPECT_EQ(zoom_text(24000.0), "24.0k px/s");

    // Rows: 9 px (20 − 6 − 5) shared by the tracks, 1.5..4 px high each.
    EXPECT_EQ(overview_row(g, 0, 1), (std::pair<float, float>{605.5f, 609.5f}));
    EXPECT_EQ(overview_row(g, 1, 3), (std::pair<float, float>{608.5f, 611.5f}));
    EXPECT_EQ(overview_row(g, 20, 30), (std::pair<float, float>{611.5f, 613.0f}));
    EXPECT_EQ(overview_row(g, 29, 30).second, 615.0f);  // never past by − 2
    // Bars: from the clip's start, at least 1.5 px wide, never past the track.
    const auto [a, b] = overview_span(g, 0, 1, kRate);
    EXPECT_EQ(a, 248.0f);
    EXPECT_EQ(b, 249.5f);
    const auto [c, d] = overview_span(g, 0, 1000 * kRate, kRate);
    EXPECT_EQ(d, g.xe);
    EXPECT_EQ(overview_span(g, static_cast<std::uint64_t>(13.75 * kRate),
                            static_cast<std::uint64_t>(27.5 * kRate), kRate),
              (std::pair<float, float>{692.0f, 1136.0f}));
}

TEST(ScrollFooter, OverviewRowsAddUpTheirBars) {
    struct Bar {
        float x0, x1;
    };
    struct Case {
        const char* what;
        std::vector<Bar> bars;
        std::vector<OverviewRun> runs;
    };
    // Columns 100..200; a bar fills the columns whose centres it covers.
    const std::vector<Case> cases = {
        {"overlaps stack",
         {{100, 110}, {105, 115}, {120, 121.5f}},
         {{100, 105, 1}, {105, 110, 2}, {110, 115, 1}, {120, 121, 1}}},
        {"centres decide", {{100.4f, 102.6f}, {103.6f, 104.4f}}, {{100, 103, 1}}},
        {"touching bars make one run", {{100, 105}, {105, 110}}, {{100, 110, 1}}},
        {"a bar inside a longer one",
         {{100, 200}, {110, 120}},
         {{100, 110, 1}, {110, 120, 2}, {120, 200, 1}}},
        {"one spot, three deep",
         {{150, 151.5f}, {150, 151.5f}, {150.2f, 151.5f}},
         {{150, 151, 3}}},
        {"bars past the row are cut", {{50, 101}, {199.4f, 400}}, {{100, 101, 1}, {199, 200, 1}}},
        {"no bars", {}, {}},
    };
    for (const Case& c : cases) {
        OverviewRow row(100.0f, 200.0f);
        for (const Bar& b : c.bars)
            row.add(b.x0, b.x1);
        EXPECT_EQ(row.runs(), c.runs) << c.what;
    }
    EXPECT_EQ(stacked_alpha(110, 0), 0);
    EXPECT_EQ(stacked_alpha(110, 1), 110);
    EXPECT_EQ(stacked_alpha(110, 2), 173);
    EXPECT_EQ(stacked_alpha(110, 40), 255);
}
