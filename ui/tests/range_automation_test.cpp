#include <gtest/gtest.h>

#include <cmath>

#include "app_fixture.hpp"
#include "lane_rig.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/automation_lane.hpp"
#include "quillet/ui/timeline/marker_labels.hpp"
#include "quillet/ui/timeline/range_gestures.hpp"

using namespace quillet;
using namespace quillet::ui;
using namespace quillet::ui::testing;

namespace {

const gui::Modifiers kShift{false, false, true, false};

// A rig with one track holding clip A at x 342..542 (frames 10000..30000).
std::unique_ptr<Rig> one_clip_rig() {
    auto r = std::make_unique<Rig>();
    r->add_track({make_clip(10000, 20000, "A")});
    return r;
}

// Press at `from` and hold; move to each of `path` in turn (one frame each).
void press_and_move(Rig& r, std::size_t track, Vec2 from, std::vector<Vec2> path,
                    gui::Modifiers mods = {}) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        LaneInput in;
        in.drag_started = i == 0;
        in.dragged = true;
        in.press_origin = from;
        in.interact_pos = path[i];
        in.modifiers = mods;
        r.frame(track, in);
    }
}

const std::vector<core::AutomationPoint>& points(const Rig& r, std::size_t track = 0) {
    return r.project.tracks[track].volume_automation;
}

}  // namespace

TEST(RangeGestures, RangeDragsSelectWithoutUndo) {
    // Select, pressed low in the empty lane at x 700 (frame 45800).
    auto r = one_clip_rig();
    const std::uint64_t track = r->project.tracks[0].id;
    press_and_move(*r, 0, {700, 180}, {{710, 180}});
    ASSERT_TRUE(r->view.range_drag.is_active());
    EXPECT_EQ(r->view.range_drag.anchor, 45800u);
    // The start sent the playhead to the anchor; the first drag frame already
    // spans to the pointer.
    EXPECT_EQ(r->requests.front(), (TimelineRequest{TimelineRequest::Kind::Seek, 45800}));
    EXPECT_EQ(*r->project.selection, (core::Selection{track, 45800, 46800}));
    // Left of the anchor: stored start ≤ end.
    r->move_to(0, {600, 180});
    EXPECT_EQ(*r->project.selection, (core::Selection{track, 35800, 45800}));
    // Back onto the anchor: empty, not valid, not drawn.
    r->move_to(0, {700, 180});
    EXPECT_FALSE(r->project.selection->valid());
    EXPECT_FALSE(selection_band(r->project.selection, track, kLane,
                                TimeAxis::of(r->view, kLane.min.x, kRate)));
    r->move_to(0, {820, 180});
    r->release(0, {820, 180});
    EXPECT_FALSE(r->view.range_drag.is_active());
    EXPECT_EQ(*r->project.selection, (core::Selection{track, 45800, 57800}));
    EXPECT_TRUE(r->project.undo_stack.empty());
    EXPECT_EQ(r->project.revision, 1u);

    // With Shift even a clip's title bar selects a range, over all tracks.
    auto s = one_clip_rig();
    press_and_move(*s, 0, {440, 110}, {{460, 110}}, kShift);
    EXPECT_EQ(*s->project.selection, (core::Selection{std::nullopt, 19800, 21800}));
    EXPECT_EQ(s->clip(0).timeline_start, 10000u);
}

TEST(RangeGestures, TheLeftEdgeStopsAtZeroWhileTheViewScrolls) {
    auto r = one_clip_rig();
    r->view.scroll_seconds = 1.0;  // 8000 frames left of the lane's edge
    press_and_move(*r, 0, {700, 180}, {{660, 180}});
    const std::uint64_t anchor = r->view.range_drag.anchor;
    // Held in the left zone: each frame scrolls left and the range grows,
    // never past frame 0.
    std::uint64_t start = r->project.selection->start;
    for (int i = 0; i < 8; ++i) {
        const double scroll = r->view.scroll_seconds;
        r->move_to(0, {230, 180});
        EXPECT_LE(r->view.scroll_seconds, scroll);
        EXPECT_LE(r->project.selection->start, start);
        start = r->project.selection->start;
    }
    EXPECT_EQ(r->view.scroll_seconds, 0.0);
    EXPECT_EQ(*r->project.selection, (core::Selection{r->project.tracks[0].id, 0, anchor}));
}

TEST(RangeGestures, PlayheadDrags) {
    // The playhead at frame 60000 (x 842), away from the clip.
    auto r = one_clip_rig();
    r->playhead = 60000;
    // The press alone (a frame's later request replaces an earlier one, and
    // the toolkit reports a drag's start with its first drag frame).
    LaneInput start;
    start.drag_started = true;
    start.press_origin = Vec2{843, 180};
    start.interact_pos = Vec2{843, 180};
    r->frame(0, start);
    ASSERT_TRUE(r->view.playhead_drag.is_active());
    EXPECT_FALSE(r->view.range_drag.is_active());
    for (float x : {850.0f, 870.0f, 900.0f})
        r->move_to(0, {x, 180});
    using K = TimelineRequest::Kind;
    // A seek at the press, then one on every drag frame.
    const std::vector<TimelineRequest> want{
        {K::Seek, 60100}, {K::Seek, 60800}, {K::Seek, 62800}, {K::Seek, 65800}};
    EXPECT_EQ(r->requests, want);
    r->release(0, {900, 180});
    EXPECT_FALSE(r->view.playhead_drag.is_active());
    EXPECT_TRUE(r->project.undo_stack.empty());
    EXPECT_FALSE(r->project.selection);

    // Move: no seek at the press.
    auto m = one_clip_rig();
    m->view.tool = ToolMode::Move;
    m->playhead = 60000;
    m->frame(0, start);
    ASSERT_TRUE(m->view.playhead_drag.is_active());
    EXPECT_TRUE(m->requests.empty());
    m->move_to(0, {850, 180});
    EXPECT_EQ(m->requests, (std::vector<TimelineRequest>{{K::Seek, 60800}}));

    // The grip follows the pointer's height, 18 px inside the lane.
    struct Case {
        std::optional<float> pointer_y;
        float y;
    };
    const Case cases[] = {
        {150.0f, 150.0f}, {105.0f, 118.0f}, {300.0f, 218.0f}, {std::nullopt, 168.0f}};
    for (const Case& c : cases) {
        const auto g = playhead_grip(kLane, 500.0f, c.pointer_y);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->y, c.y);
        EXPECT_EQ(g->grip, (gui::Rect{{496.5f, c.y - 10.0f}, {503.5f, c.y + 10.0f}}));
    }
    EXPECT_FALSE(playhead_grip(kLane, 235.0f, 150.0f));
    EXPECT_TRUE(playhead_grip(kLane, 1246.0f, 150.0f));
    // A lane lower than the grip's margins: the top margin wins.
    EXPECT_EQ(playhead_grip({{0, 0}, {100, 20}}, 50.0f, 10.0f)->y, 18.0f);
    const ThemePalette palette = palette_for(true);
    EXPECT_EQ(playhead_colour(palette, true), palette.red);
    EXPECT_EQ(playhead_colour(palette, false), palette.accent_bright);
}

TEST(RangeGestures, MarkerLabelsUnderTheRulerPointer) {
    EXPECT_NEAR(marker_label_width("Chorus!"), 50.6f, 1e-4);
    EXPECT_EQ(marker_label_width(""), 24.0f);
    EXPECT_EQ(marker_label_width("Twenty characters!!!"), 92.0f);
    // Characters, not bytes: three bytes each here.
    EXPECT_NEAR(marker_label_width("サビのあと"), 39.0f, 1e-4);

    // Ruler from x 242 at 80 px/s and 8000 Hz: markers at x 342 and 352 (their
    // labels overlap) and at x 742.
    const std::vector<core::Marker> markers{
        {1, 10000, "Intro", 0}, {2, 11000, "Verse", 0}, {3, 50000, "Outro", 0}};
    struct Case {
        const char* what;
        gui::Vec2 p;
        std::optional<std::uint64_t> id;
    };
    const float top = 20.0f;
    const Case cases[] = {
        {"on the first label", {345, 30}, 1},
        {"overlapping labels: the later marker", {355, 30}, 2},
        {"2.5 px left of a label", {339.5f, 30}, 1},
        {"farther left", {339, 30}, std::nullopt},
        {"2.5 px right of the label's end (352 + 39)", {393.5f, 30}, 2},
        {"farther right", {394, 30}, std::nullopt},
        {"the band's top, widened by 0.5", {745, 19.5f}, 3},
        {"above it", {745, 19.4f}, std::nullopt},
        {"the band's bottom, widened by 2.5", {745, 38}, 3},
        {"below it", {745, 38.5f}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(marker_at_ruler_point(markers, kRate, 0.0, 80.0, 242.0f, top, c.p), c.id)
            << c.what;
    }
    EXPECT_FALSE(marker_at_ruler_point({}, kRate, 0.0, 80.0, 242.0f, top, {345, 30}));
}

TEST(AutomationLane, MappingsAndReach) {
    const AutomationArea area = AutomationArea::of(kLane);  // 110 .. 226, 116 high
    struct Draw {
        float gain, y;
    };
    const Draw draws[] = {{12, 110}, {0, 110 + 116.0f / 6}, {-60, 226},
                          {30, 110}, {-100, 226},           {NAN, 226}};
    for (const Draw& d : draws)
        EXPECT_NEAR(automation_y(d.gain, area), d.y, 1e-4) << d.gain;
    struct Edit {
        float y, gain;
    };
    const Edit edits[] = {
        {110, 12},
        {226, -60},
        {100, 12},
        {400, -60},
        // ±0.7 dB around 0 dB (y 129.33) is 0 exactly.
        {129.3333f + 1.0f, 0},
        {129.3333f - 1.0f, 0},
        {129.3333f + 1.2f, -0.7448f},
        {129.3333f - 1.2f, 0.7448f},
    };
    for (const Edit& e : edits)
        EXPECT_NEAR(automation_gain_at(e.y, area), e.gain, 1e-3) << e.y;
    // A lane without height keeps to the limits.
    EXPECT_EQ(automation_gain_at(5.0f, {5.0f, 5.0f}), 12.0f);

    // Reach: 10 px in a straight line, the nearest wins, the lower index on a tie.
    const TimeAxis axis{242.0f, 0.0, 80.0, kRate};
    const std::vector<core::AutomationPoint> pts{{10000, 0}, {12000, 0}, {40000, -60}};
    // Points at (342, 129.33), (362, 129.33), (642, 226).
    EXPECT_EQ(automation_point_in_reach(pts, kLane, axis, {350, 135}), 0u);
    EXPECT_EQ(automation_point_in_reach(pts, kLane, axis, {352, automation_y(0.0f, area)}), 0u);
    EXPECT_EQ(automation_point_in_reach(pts, kLane, axis, {353, 131}), 1u);
    EXPECT_EQ(automation_point_in_reach(pts, kLane, axis, {642, 236}), 2u);
    EXPECT_FALSE(automation_point_in_reach(pts, kLane, axis, {642, 236.5f}));
}

TEST(AutomationLane, DrawnShapes) {
    const TimeAxis axis{242.0f, 0.0, 80.0, kRate};
    const gui::Rect lane{{242, 100}, {1000, 236}};
    // Dashes every 10 px, the last cut at the right edge.
    const auto dashes = zero_db_dashes(lane);
    ASSERT_EQ(dashes.size(), 76u);
    EXPECT_EQ(dashes[0], (std::pair<float, float>{242, 247}));
    EXPECT_EQ(dashes[1], (std::pair<float, float>{252, 257}));
    EXPECT_EQ(dashes.back(), (std::pair<float, float>{992, 997}));
    EXPECT_EQ(zero_db_dashes({{0, 0}, {13, 5}}).back(), (std::pair<float, float>{10, 13}));

    // The curve reaches both edges at the first and last gains.
    const std::vector<core::AutomationPoint> pts{{10000, 12}, {20000, -60}};
    const auto curve = automation_curve(pts, lane, axis);
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_EQ(curve.front(), (gui::Vec2{242, 110}));
    EXPECT_EQ(curve[1], (gui::Vec2{342, 110}));
    EXPECT_EQ(curve[2], (gui::Vec2{442, 226}));
    EXPECT_EQ(curve.back(), (gui::Vec2{1000, 226}));
    // Points beyond the edges: no extension on that side.
    const std::vector<core::AutomationPoint> wide{{0, 0}, {100000, 0}};
    EXPECT_EQ(automation_curve(wide, lane, axis).size(), 2u);
    // No points: the 0 dB line across.
    const auto flat = automation_curve({}, lane, axis);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_NEAR(flat[0].y, 110 + 116.0f / 6, 1e-4);

    // Points more than 12 px outside the lane are not drawn.
    // At x 226, 230, 1012 and 1013.
    const std::vector<core::AutomationPoint> edge{{0, 0}, {400, 0}, {78600, 0}, {78700, 0}};
    EXPECT_EQ(drawn_automation_points(edge, lane, TimeAxis{242.0f, 0.2, 80.0, kRate}),
              (std::vector<std::size_t>{1, 2}));

    // The read-out box keeps inside the lane.
    EXPECT_EQ(automation_readout_box({500, 150}, lane), (gui::Rect{{510, 132}, {624, 148}}));
    EXPECT_EQ(automation_readout_box({950, 105}, lane), (gui::Rect{{882, 104}, {996, 120}}));
    EXPECT_EQ(automation_readout_box({200, 150}, {{242, 100}, {300, 236}}).min.x, 246.0f);

    EXPECT_EQ(automation_readout_text({48000 * 65 + 12000, -6.25f}, 48000), "-6.2 dB @ 01:05.250");
    EXPECT_EQ(automation_readout_text({0, 3.0f}, 48000), "+3.0 dB @ 00:00.000");
    EXPECT_EQ(automation_readout_text({2879990, -59.5f}, 48000), "-∞ dB @ 01:00.000");
}

TEST(AutomationLane, ClicksAndDrags) {
    auto rig = [] {
        auto r = std::make_unique<Rig>();
        r->add_track({make_clip(10000, 20000, "A")});
        r->project.tracks.edit(0).show_automation = true;
        return r;
    };
    // A click inserts a point (one undo entry); the clip underneath is left alone.
    auto r = rig();
    r->click(0, {442, 150});
    ASSERT_EQ(points(*r).size(), 1u);
    EXPECT_EQ(points(*r)[0].frame, 20000u);
    EXPECT_NEAR(points(*r)[0].gain_db, 12.0f - 72.0f * 40.0f / 116.0f, 1e-3);
    EXPECT_EQ(r->project.undo_stack.size(), 1u);
    EXPECT_FALSE(r->view.clip_drag.is_active());
    EXPECT_GT(r->project.revision, 1u);
    // A click on the point (and a press and release without a drag) does nothing.
    r->click(0, {444, 152});
    EXPECT_EQ(points(*r).size(), 1u);
    EXPECT_EQ(r->project.undo_stack.size(), 1u);
    // A secondary click on it deletes it.
    LaneInput right;
    right.hovered = true;
    right.secondary_clicked = true;
    right.interact_pos = Vec2{443, 150};
    r->frame(0, right);
    EXPECT_TRUE(points(*r).empty());
    EXPECT_EQ(r->project.undo_stack.size(), 2u);

    // A double-click away from the points adds one with its first click and
    // removes it with the second: two undo entries, no point.
    auto d = rig();
    d->click(0, {600, 150});
    d->click(0, {600, 150}, true);
    EXPECT_TRUE(points(*d).empty());
    EXPECT_EQ(d->project.undo_stack.size(), 2u);

    // The first click on a shown lane without points makes the first point.
    // A grab that never moves still takes its one undo entry on the first drag frame.
    auto g = rig();
    g->click(0, {600, 150});
    const std::size_t undo = g->project.undo_stack.size();
    press_and_move(*g, 0, {600, 150}, {{603, 150}});
    EXPECT_EQ(g->view.automation_drag.phase, 0);
    EXPECT_EQ(g->project.undo_stack.size(), undo);
    g->move_to(0, {600, 150});
    EXPECT_EQ(g->view.automation_drag.phase, 1);
    EXPECT_EQ(g->project.undo_stack.size(), undo + 1);
    g->release(0, {600, 150});
    EXPECT_FALSE(g->view.automation_drag.is_active());
    EXPECT_EQ(g->project.undo_stack.size(), undo + 1);

    // A drag from empty space inserts a point (undo entry first) and carries
    // it: below the lane it stores −60 dB, above it +12 dB, near 0 dB exactly 0.
    struct Case {
        Vec2 to;
        float gain;
    };
    const Case cases[] = {{{700, 300}, -60.0f}, {{700, 20}, 12.0f}, {{700, 130}, 0.0f}};
    for (const Case& c : cases) {
        auto e = rig();
        press_and_move(*e, 0, {600, 180}, {{610, 180}, c.to});
        e->release(0, c.to);
        ASSERT_EQ(points(*e).size(), 1u);
        EXPECT_EQ(points(*e)[0].frame, 45800u);
        EXPECT_EQ(points(*e)[0].gain_db, c.gain);
        EXPECT_EQ(e->project.undo_stack.size(), 1u);
    }
}

TEST(AutomationLane, DragsPastNeighboursAndOntoTheirFrames) {
    auto r = std::make_unique<Rig>();
    r->add_track({});
    core::Track& t = r->project.tracks.edit(0);
    t.show_automation = true;
    // Points at x 342, 442, 542, all at 0 dB (y 129.33).
    t.volume_automation = {{10000, 0}, {20000, 0}, {30000, 0}};
    r->project.undo_stack.clear();
    // Drag the first past both others: the list reorders and the drag (and its
    // read-out) follows the point to its new index.
    press_and_move(*r, 0, {342, 129}, {{350, 129}});
    r->move_to(0, {600, 226});
    EXPECT_EQ(r->view.automation_drag.point_index, 2u);
    EXPECT_EQ(points(*r)[2], (core::AutomationPoint{35800, -60.0f}));
    EXPECT_EQ(automation_readout_text(points(*r)[r->view.automation_drag.point_index], kRate),
              "-∞ dB @ 00:04.475");
    r->release(0, {600, 226});
    EXPECT_EQ(points(*r).size(), 3u);

    // Dropped onto a neighbour's frame: one point remains there, the dragged
    // one, within the same undo entry.
    const std::size_t undo = r->project.undo_stack.size();
    press_and_move(*r, 0, {600, 226}, {{590, 226}, {542, 200}});
    EXPECT_EQ(points(*r).size(), 3u);  // both on frame 30000 while dragging
    r->release(0, {542, 200});
    ASSERT_EQ(points(*r).size(), 2u);
    EXPECT_EQ(points(*r)[1].frame, 30000u);
    EXPECT_NEAR(points(*r)[1].gain_db, automation_gain_at(200, AutomationArea::of(kLane)), 1e-4);
    EXPECT_EQ(r->project.undo_stack.size(), undo + 1);
    // Undo gives back all three.
    ASSERT_TRUE(r->project.undo());
    EXPECT_EQ(points(*r).size(), 3u);
}

TEST(AutomationLane, UndoDuringADragEndsItThroughTheCommandPath) {
    ui::testing::AppFixture f;
    App& app = *f.app;
    core::Project& project = app.project;
    project.sample_rate = kRate;
    core::Track t = core::Track::create("t", 0);
    t.show_automation = true;
    t.volume_automation = {{10000, 0}, {20000, 0}};
    project.tracks.push_back(std::move(t));
    TimelineView& view = app.timeline_view;
    view.pixels_per_second = 80.0;
    TimelineSlots slots;
    auto lane_frame = [&](LaneInput in) {
        Lane lane{project,
                  view,
                  0,
                  project.tracks[0].id,
                  kLane,
                  TimeAxis::of(view, kLane.min.x, project.sample_rate),
                  0,
                  false,
                  Language::English,
                  slots};
        run_automation_lane(lane, in);
        apply_timeline_slots(project, view, slots);
        slots = TimelineSlots{};
    };
    LaneInput in;
    in.drag_started = true;
    in.dragged = true;
    in.press_origin = Vec2{342, 129};
    in.interact_pos = Vec2{350, 129};
    lane_frame(in);
    in = LaneInput{};
    in.dragged = true;
    in.interact_pos = Vec2{500, 200};
    lane_frame(in);
    ASSERT_EQ(project.tracks[0].volume_automation[1].frame, 25800u);

    // Ctrl+Z mid-drag: the points from before the gesture, and the drag gone.
    run_command(app, *f.gui, Command{CommandKind::Undo});
    const std::vector<core::AutomationPoint> before{{10000, 0}, {20000, 0}};
    EXPECT_EQ(project.tracks[0].volume_automation, before);
    EXPECT_FALSE(view.automation_drag.is_active());
    // Further movement moves no point (the old index would name another one).
    in.interact_pos = Vec2{700, 150};
    lane_frame(in);
    in = LaneInput{};
    in.drag_stopped = true;
    in.interact_pos = Vec2{700, 150};
    lane_frame(in);
    EXPECT_EQ(project.tracks[0].volume_automation, before);
    EXPECT_TRUE(project.undo_stack.empty());
}
