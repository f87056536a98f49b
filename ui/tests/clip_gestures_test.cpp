/*
 * Tests the timeline lane's clip handling: the rectangle and fade handles of a clip, which part of
 * a clip or playhead a pointer hits under each tool, the cursor shown, and the results of drags,
 * clicks and the razor. Most tests drive a Rig, which supplies a lane, a project and a view, so
 * each press, drag and release runs through the real gesture code and can be checked on the clips,
 * the undo stack and the requests sent to the panel. Positions are in pixels. With the lane
 * starting at x 242 and 80 px per second, the expected values imply that 100 frames span one pixel
 * (frame 10000 lies at x 342).
 */
#include <gtest/gtest.h>

#include <vector>

#include "app_fixture.hpp"
#include "lane_rig.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/timeline/clip_gestures.hpp"
#include "quillet/ui/timeline/clip_hit_test.hpp"
#include "quillet/ui/timeline/frame_delta.hpp"

using namespace quillet;
using namespace quillet::ui;
using gui::CursorShape;

using namespace quillet::ui::testing;

TEST(ClipGestures, ClipRectAndItsHandles) {
    // Lane origin 242, no scroll, 80 px per second. Clip start 10000 maps to 342, and a length of
    // 20000 maps to 200 px, so the right edge is at 542.
    const TimeAxis axis{242.0f, 0.0, 80.0, kRate};
    struct Case {
        const char* what;
        std::uint64_t start, length, fade_in, fade_out;
        float left, right, in_x, out_x;
    };
    // A handle sits at the inner end of its fade, and never closer than 5 px to the clip edge; a
    // missing fade's handle sits 7.5 px inside. Fades longer than the clip cross over (537/347),
    // and a clip only 8 px wide puts both handles at its middle, 346.
    const Case cases[] = {
        {"no fades: 7.5 px inside the edges", 10000, 20000, 0, 0, 342, 542, 349.5f, 534.5f},
        {"fades: at their ends", 10000, 20000, 3000, 5000, 342, 542, 372, 492},
        {"a short fade stays 5 px inside", 10000, 20000, 100, 100, 342, 542, 347, 537},
        {"a fade longer than the clip", 10000, 20000, 30000, 30000, 342, 542, 537, 347},
        {"narrow without fades: the middle", 10000, 800, 0, 0, 342, 350, 346, 346},
        {"narrow with fades: the middle", 10000, 800, 400, 700, 342, 350, 346, 346},
    };
    for (const Case& c : cases) {
        core::Clip clip = make_clip(c.start, c.length);
        clip.fade_in_frames = c.fade_in;
        clip.fade_out_frames = c.fade_out;
        const ClipGeometry g = clip_rect(clip, kLane, axis);
        EXPECT_FLOAT_EQ(g.left, c.left) << c.what;
        EXPECT_FLOAT_EQ(g.right, c.right) << c.what;
        EXPECT_FLOAT_EQ(g.fade_in_handle.x, c.in_x) << c.what;
        EXPECT_FLOAT_EQ(g.fade_out_handle.x, c.out_x) << c.what;
        EXPECT_EQ(g.top, 104.0f) << c.what;
        EXPECT_EQ(g.bottom, 232.0f) << c.what;
        EXPECT_EQ(g.title_bottom, 122.0f) << c.what;
        EXPECT_EQ(g.fade_in_handle.y, 127.0f) << c.what;
    }
    // In a lane too low for the title bar, the handles stay 4 px above the bottom.
    const ClipGeometry low = clip_rect(make_clip(0, 100), {{242, 0}, {1242, 20}}, axis);
    EXPECT_EQ(low.title_bottom, 16.0f);
    EXPECT_EQ(low.fade_in_handle.y, 12.0f);
}

// The table checks each boundary: edge reach 7 px, a missing handle's radius of 7.5 px, a present
// handle's radius of 8.5 px, the playhead's 5.5 px, and which target wins when two overlap,
// depending on the tool.
TEST(ClipGestures, HitTestOverToolsAndPointer) {
    using K = ClipHit::Kind;
    // A: 342..542 without fades; B: 642..842 with 40 px fades (handles at 682
    // and 802); C: 15 px wide, D: 4 px wide, neither with fades.
    std::vector<core::Clip> clips{make_clip(10000, 20000, "A"), make_clip(40000, 20000, "B"),
                                  make_clip(90000, 1500, "C"), make_clip(95000, 400, "D")};
    clips[1].fade_in_frames = 4000;
    clips[1].fade_out_frames = 4000;
    const std::uint64_t A = clips[0].id, B = clips[1].id, C = clips[2].id, D = clips[3].id;
    constexpr std::uint64_t kNone = 0;
    struct Case {
        const char* what;
        ToolMode tool;
        Vec2 p;
        std::uint64_t playhead;
        K kind;
        std::uint64_t clip;
        ClipPart part;
        std::uint64_t hovered;
    };
    const ToolMode S = ToolMode::Select, M = ToolMode::Move, R = ToolMode::Razor;
    // 70000 frames is 700 px from the origin at 242, which keeps this playhead clear of every
    // clip.
    const std::uint64_t ph = 70000;  // x 942, over no clip
    // C spans 1142..1157 (15 px), so its edge reach is 3.75 px and 1145 lies 3 px from its start.
    // D spans 1192..1196, so 1194 is equally far from both edges. Playhead 20000 lies at x 442,
    // inside A's title bar.
    const Case cases[] = {
        {"Select: the title bar grabs", S, {440, 110}, ph, K::OnClip, A, ClipPart::Body, A},
        {"Select: lower in the body, nothing", S, {440, 180}, ph, K::Nothing, 0, {}, A},
        {"Move: the whole body grabs", M, {440, 180}, ph, K::OnClip, A, ClipPart::Body, A},
        {"near the start edge", S, {344, 180}, ph, K::OnClip, A, ClipPart::TrimStart, A},
        {"near the end edge", S, {547, 180}, ph, K::OnClip, A, ClipPart::TrimEnd, A},
        {"edge reach 7 px", S, {549, 180}, ph, K::OnClip, A, ClipPart::TrimEnd, kNone},
        {"past the edge reach", S, {549.5f, 180}, ph, K::Nothing, 0, {}, kNone},
        {"edges reach 2 px beyond the clip's height",
         S,
         {344, 234},
         ph,
         K::OnClip,
         A,
         ClipPart::TrimStart,
         A},
        {"but not 3", S, {344, 235}, ph, K::Nothing, 0, {}, kNone},
        {"missing fade handle, radius 7.5", S, {357, 127}, ph, K::OnClip, A, ClipPart::FadeIn, A},
        {"just outside it", S, {357.5f, 127}, ph, K::Nothing, 0, {}, A},
        {"a missing fade handle wins over the edge",
         S,
         {349, 127},
         ph,
         K::OnClip,
         A,
         ClipPart::FadeIn,
         A},
        {"right at the edge the missing handle yields",
         S,
         {342.5f, 127},
         ph,
         K::OnClip,
         A,
         ClipPart::TrimStart,
         A},
        {"present fade handle, radius 8.5",
         S,
         {690.5f, 127},
         ph,
         K::OnClip,
         B,
         ClipPart::FadeIn,
         B},
        {"just outside it", S, {691, 127}, ph, K::Nothing, 0, {}, B},
        {"fade handles at any height", S, {802, 133}, ph, K::OnClip, B, ClipPart::FadeOut, B},
        {"a narrow clip without fades has no handles",
         M,
         {1149.5f, 127},
         ph,
         K::OnClip,
         C,
         ClipPart::Body,
         C},
        {"a narrow clip's edge reach is a quarter of its width",
         S,
         {1145, 127},
         ph,
         K::OnClip,
         C,
         ClipPart::TrimStart,
         C},
        {"equal distance to both edges: the start",
         S,
         {1194, 150},
         ph,
         K::OnClip,
         D,
         ClipPart::TrimStart,
         D},
        {"the end when nearer", S, {1196.5f, 150}, ph, K::OnClip, D, ClipPart::TrimEnd, D},
        {"the playhead within 5.5 px", S, {947.5f, 150}, ph, K::OnPlayhead, 0, {}, kNone},
        {"not farther", S, {948, 150}, ph, K::Nothing, 0, {}, kNone},
        {"Select: the playhead before a title bar", S, {443, 110}, 20000, K::OnPlayhead, 0, {}, A},
        {"Move: the body before the playhead",
         M,
         {443, 110},
         20000,
         K::OnClip,
         A,
         ClipPart::Body,
         A},
        {"Move: the playhead away from clips", M, {944, 150}, ph, K::OnPlayhead, 0, {}, kNone},
        {"the razor cuts at any height", R, {440, 60}, ph, K::RazorOnClip, A, {}, A},
        {"the razor misses between clips", R, {600, 150}, ph, K::RazorMiss, 0, {}, kNone},
    };
    for (const Case& c : cases) {
        TimelineView view;
        view.pixels_per_second = 80.0;
        view.tool = c.tool;
        const ClipHit hit = clip_hit_test(clips, kLane, kRate, c.playhead, view, c.p);
        EXPECT_EQ(hit.kind, c.kind) << c.what;
        // Only the fields that matter for each hit kind are compared: for a playhead hit `at`
        // holds the pointer's y, and for a razor hit it holds the pointer's x.
        if (c.kind == K::OnClip || c.kind == K::RazorOnClip) {
            EXPECT_EQ(hit.clip_id, c.clip) << c.what;
        }
        if (c.kind == K::OnClip) {
            EXPECT_EQ(hit.part, c.part) << c.what;
        }
        if (c.kind == K::OnPlayhead) {
            EXPECT_EQ(hit.at, c.p.y) << c.what;
        }
        if (c.kind == K::RazorOnClip) {
            EXPECT_EQ(hit.at, c.p.x) << c.what;
        }
        // A hover is reported separately from the hit, so a pointer can hover a clip and still hit
        // nothing; inside the edge reach but past the clip, nothing is hovered.
        EXPECT_EQ(hit.hovered_clip.value_or(kNone), c.hovered) << c.what;
    }

    // Two handles within reach: the nearer wins, the fade-in on a tie.
    core::Clip tight = make_clip(0, 2200);  // 22 px, handles at 252 and 254
    tight.fade_in_frames = 1000;
    tight.fade_out_frames = 1000;
    const std::vector<core::Clip> one{tight};
    TimelineView view;
    view.pixels_per_second = 80.0;
    EXPECT_EQ(clip_hit_test(one, kLane, kRate, ph, view, {253, 127}).part, ClipPart::FadeIn);
    // At 253 the pointer is 1 px from both handles, so the fade-in wins the tie; at 253.5 the
    // fade-out is nearer.
    EXPECT_EQ(clip_hit_test(one, kLane, kRate, ph, view, {253.5f, 127}).part, ClipPart::FadeOut);
    // Overlapping clips: the last in the list, drawn on top, wins.
    const std::vector<core::Clip> stacked{make_clip(10000, 20000), make_clip(15000, 20000)};
    // Both clips cover x 420 (392..592 for the second), so the one listed later is hit.
    EXPECT_EQ(clip_hit_test(stacked, kLane, kRate, ph, view, {420, 110}).clip_id, stacked[1].id);
}

// The cursor is chosen from the gesture in progress first (a clip drag, a playhead drag, a range
// selection), then from the tool, then from what lies under the pointer. With no hover there is no
// cursor.
TEST(ClipGestures, LaneCursor) {
    using K = ClipHit::Kind;
    auto hit = [](K kind, ClipPart part = ClipPart::Body) {
        ClipHit h;
        h.kind = kind;
        h.part = part;
        return h;
    };
    struct Case {
        const char* what;
        LaneCursorState state;
        std::optional<CursorShape> cursor;
    };
    const Case cases[] = {
        {"moving a clip",
         {ClipPart::Body, false, false, std::nullopt, ToolMode::Select},
         CursorShape::Grabbing},
        {"trimming",
         {ClipPart::TrimEnd, false, false, hit(K::Nothing), ToolMode::Select},
         CursorShape::ResizeHorizontal},
        {"dragging the playhead",
         {std::nullopt, true, false, hit(K::Nothing), ToolMode::Select},
         CursorShape::ResizeHorizontal},
        {"selecting a range",
         {std::nullopt, false, true, hit(K::OnClip), ToolMode::Select},
         CursorShape::Text},
        {"razor",
         {std::nullopt, false, false, hit(K::RazorMiss), ToolMode::Razor},
         CursorShape::Crosshair},
        {"razor on a clip",
         {std::nullopt, false, false, hit(K::RazorOnClip), ToolMode::Razor},
         CursorShape::Crosshair},
        {"over a body",
         {std::nullopt, false, false, hit(K::OnClip), ToolMode::Move},
         CursorShape::Grab},
        {"over a fade",
         {std::nullopt, false, false, hit(K::OnClip, ClipPart::FadeIn), ToolMode::Move},
         CursorShape::ResizeHorizontal},
        {"over the playhead",
         {std::nullopt, false, false, hit(K::OnPlayhead), ToolMode::Select},
         CursorShape::ResizeHorizontal},
        {"empty lane, Select",
         {std::nullopt, false, false, hit(K::Nothing), ToolMode::Select},
         CursorShape::Text},
        {"empty lane, Move",
         {std::nullopt, false, false, hit(K::Nothing), ToolMode::Move},
         CursorShape::Default},
        {"not hovered", {std::nullopt, false, false, std::nullopt, ToolMode::Select}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lane_cursor(c.state), c.cursor) << c.what;
}

TEST(ClipGestures, MovesTrimsAndFadesWithOneUndoEntryEach) {
    // Clip A at 342..542 (frames 10000..30000) of a 40000-frame asset from
    // source frame 5000; Alt held, so nothing snaps.
    const gui::Modifiers alt{false, true, false, false};
    // Each case needs a fresh rig so that the undo stack holds one entry and the clip starts from
    // the same place.
    auto rig_with_a = [] {
        auto r = std::make_unique<Rig>();
        core::Clip a = make_clip(10000, 20000, "A", asset_with_zeros(40000));
        a.source_offset = 5000;
        r->add_track({a});
        return r;
    };
    struct Case {
        const char* what;
        Vec2 from, to;
        std::uint64_t start, offset, length, fade_in, fade_out;
    };
    // At 100 frames per px, a 50 px move shifts the clip by 5000 frames. A start trim moves the
    // start and the source offset together and shortens the length. It keeps at least 64 frames
    // (30000 − 64 = 29936) and stops at source offset 0 (start 5000, length 25000). An end trim
    // stops at the asset's 40000 − 5000 = 35000 remaining frames. Fades are set by 40 px drags to
    // 4000 frames and are clamped at 0.
    const Case cases[] = {
        {"move by 50 px", {440, 110}, {490, 110}, 15000, 5000, 20000, 0, 0},
        {"move left stops at 0", {440, 110}, {40, 110}, 0, 5000, 20000, 0, 0},
        {"a move over other lanes only changes the start",
         {440, 110},
         {460, 900},
         12000,
         5000,
         20000,
         0,
         0},
        {"trim the start in by 20 px", {344, 180}, {364, 180}, 12000, 7000, 18000, 0, 0},
        {"the start trim keeps 64 frames", {344, 180}, {900, 180}, 29936, 24936, 64, 0, 0},
        {"the start trim stops at the source's start",
         {344, 180},
         {250, 180},
         5000,
         0,
         25000,
         0,
         0},
        {"trim the end out by 30 px", {540, 180}, {570, 180}, 10000, 5000, 23000, 0, 0},
        {"the end trim stops at the asset's end",
         {540, 180},
         {1200, 180},
         10000,
         5000,
         35000,
         0,
         0},
        {"the end trim keeps 64 frames", {540, 180}, {250, 180}, 10000, 5000, 64, 0, 0},
        {"a fade-in", {349.5f, 127}, {389.5f, 127}, 10000, 5000, 20000, 4000, 0},
        {"a fade-out", {534.5f, 127}, {494.5f, 127}, 10000, 5000, 20000, 0, 4000},
        {"a fade never goes negative", {534.5f, 127}, {600, 127}, 10000, 5000, 20000, 0, 0},
    };
    for (const Case& c : cases) {
        auto r = rig_with_a();
        r->drag(0, c.from, c.to, alt);
        const core::Clip& a = r->clip(0);
        EXPECT_EQ(a.timeline_start, c.start) << c.what;
        EXPECT_EQ(a.source_offset, c.offset) << c.what;
        EXPECT_EQ(a.length, c.length) << c.what;
        EXPECT_EQ(a.fade_in_frames, c.fade_in) << c.what;
        EXPECT_EQ(a.fade_out_frames, c.fade_out) << c.what;
        // A gesture adds one undo entry however many frames it spanned, and it ends with no drag
        // state or snap marker left behind.
        EXPECT_EQ(r->project.undo_stack.size(), 1u) << c.what;
        EXPECT_FALSE(r->view.clip_drag.is_active()) << c.what;
        EXPECT_FALSE(r->view.snap_indicator) << c.what;
        // The undo entry gives back the clip from before the gesture.
        ASSERT_TRUE(r->project.undo());
        EXPECT_EQ(r->clip(0).timeline_start, 10000u) << c.what;
        EXPECT_EQ(r->clip(0).length, 20000u) << c.what;
    }

    // A fade dragged past the other one stops where they meet.
    auto r = rig_with_a();
    r->project.tracks.edit(0).clips[0].fade_out_frames = 5000;
    r->drag(0, {349.5f, 127}, {900, 127}, alt);
    // The fade-in stops at 20000 − 5000 = 15000, where it meets the existing fade-out.
    EXPECT_EQ(r->clip(0).fade_in_frames, 15000u);
    // A trim limits both fades to the new length.
    r->drag(0, {540, 180}, {250, 180}, alt);
    EXPECT_EQ(r->clip(0).length, 64u);
    EXPECT_EQ(r->clip(0).fade_in_frames, 64u);
    EXPECT_EQ(r->clip(0).fade_out_frames, 64u);
    EXPECT_EQ(r->project.undo_stack.size(), 2u);
    // Every drag frame set the changed flag: the revision rose with each.
    EXPECT_GE(r->project.revision, 8u);
}

// A click's effect depends on the tool: Select selects and seeks, Move selects only, and the razor
// sends a split request to the panel.
TEST(ClipGestures, ClicksDoubleClicksAndTheRazor) {
    Rig r;
    core::Clip a = make_clip(10000, 20000, "A");
    a.fade_out_frames = 3000;
    const std::uint64_t track = r.add_track({a});
    const std::uint64_t a_id = r.clip(0).id;
    r.project.selection = core::Selection{std::nullopt, 100, 5000};

    // Select: a click selects the track and the clip under the pointer, clears
    // the time selection and seeks; no undo entry.
    r.click(0, {400, 180});
    EXPECT_EQ(r.view.selected_track, track);
    EXPECT_EQ(r.view.selected_clip, (ClipRef{track, a_id}));
    EXPECT_FALSE(r.project.selection);
    ASSERT_EQ(r.requests.size(), 1u);
    // x 400 is 158 px past the origin, which gives frame 15800.
    EXPECT_EQ(r.requests[0], (TimelineRequest{TimelineRequest::Kind::Seek, 15800}));
    EXPECT_TRUE(r.project.undo_stack.empty());
    // Away from clips the clip selection goes.
    r.click(0, {700, 180});
    EXPECT_FALSE(r.view.selected_clip);

    // Move: the same selection, without clearing the range or seeking.
    r.view.tool = ToolMode::Move;
    r.project.selection = core::Selection{std::nullopt, 100, 5000};
    r.requests.clear();
    r.click(0, {400, 180});
    EXPECT_EQ(r.view.selected_clip, (ClipRef{track, a_id}));
    EXPECT_TRUE(r.project.selection);
    EXPECT_TRUE(r.requests.empty());

    // A double-click on a missing fade's handle changes nothing; on the
    // present fade-out it removes the fade with one undo entry.
    r.click(0, {349.5f, 127});
    r.click(0, {349.5f, 127}, true);
    EXPECT_TRUE(r.project.undo_stack.empty());
    r.click(0, {512, 127});
    r.click(0, {512, 127}, true);
    EXPECT_EQ(r.clip(0).fade_out_frames, 0u);
    EXPECT_EQ(r.project.undo_stack.size(), 1u);

    // The razor asks the panel to split at the frame under the pointer (the
    // panel carries it out with its own undo entry).
    r.view.tool = ToolMode::Razor;
    r.click(0, {442, 60});
    ASSERT_EQ(r.splits.size(), 1u);
    // x 442 gives frame 20000; the rig carries out the split, which is why the track now has two
    // clips.
    EXPECT_EQ(r.splits[0], (std::pair<std::uint64_t, std::uint64_t>{track, 20000}));
    EXPECT_EQ(r.project.tracks[0].clips.size(), 2u);
    // A razor drag does nothing.
    r.drag(0, {700, 180}, {760, 180});
    EXPECT_EQ(r.project.tracks[0].clips.size(), 2u);
}

// Each case drags 30 px to the right and checks whether the clip moved, whether one undo entry was
// made, and whether the track was selected, which every tool but the razor does.
TEST(ClipGestures, PressRulesOfTheTools) {
    auto rig = [](ToolMode tool, std::uint64_t playhead) {
        auto r = std::make_unique<Rig>();
        r->add_track({make_clip(10000, 20000, "A")});
        r->view.tool = tool;
        r->playhead = playhead;
        return r;
    };
    const gui::Modifiers shift{false, false, true, false};
    struct Case {
        const char* what;
        ToolMode tool;
        std::uint64_t playhead;
        Vec2 from;
        gui::Modifiers mods;
        bool moves;
    };
    const Case cases[] = {
        {"Select moves by the title bar", ToolMode::Select, 70000, {440, 110}, {}, true},
        {"Select lower in the body selects a range",
         ToolMode::Select,
         70000,
         {440, 180},
         {},
         false},
        {"Select with Shift on the title bar selects a range",
         ToolMode::Select,
         70000,
         {440, 110},
         shift,
         false},
        {"Select: the playhead comes first", ToolMode::Select, 20000, {443, 110}, {}, false},
        {"Move: the body comes first", ToolMode::Move, 20000, {443, 110}, {}, true},
        {"Move anywhere in the body", ToolMode::Move, 70000, {440, 180}, {}, true},
        {"Razor drags nothing", ToolMode::Razor, 70000, {440, 110}, {}, false},
    };
    for (const Case& c : cases) {
        auto r = rig(c.tool, c.playhead);
        r->drag(0, c.from, {c.from.x + 30, c.from.y}, c.mods);
        EXPECT_EQ(r->clip(0).timeline_start != 10000, c.moves) << c.what;
        EXPECT_EQ(r->project.undo_stack.size(), c.moves ? 1u : 0u) << c.what;
        EXPECT_EQ(r->view.selected_track.has_value(), c.tool != ToolMode::Razor) << c.what;
    }

    // A quick drag is judged where it was pressed: by the frame the drag
    // starts the pointer has left the 7.5 px fade handle.
    auto r = rig(ToolMode::Select, 70000);
    // Drag start and first movement arrive in one frame, with the pointer already 40 px away, so
    // the press origin decides what was grabbed.
    LaneInput in;
    in.drag_started = true;
    in.dragged = true;
    in.press_origin = Vec2{349.5f, 127};
    in.interact_pos = Vec2{389.5f, 127};
    r->frame(0, in);
    r->release(0, {389.5f, 127});
    // 40 px from the handle gives a 4000-frame fade-in, and the clip itself did not move.
    EXPECT_EQ(r->clip(0).fade_in_frames, 4000u);
    EXPECT_EQ(r->clip(0).timeline_start, 10000u);
}

// The release steps run even when the clip's end is back at its start: clips are sorted by start,
// the end is refined to the nearest zero crossing, and overlaps get crossfades. Undo still records
// a single entry.
TEST(ClipGestures, ReleaseStepsRunEvenWhenTheClipEndsWhereItStarted) {
    // Two clips on a track, out of start order, overlapping by 2000 frames
    // without crossfades; the end of A lies 20 source frames before a zero.
    Rig r;
    r.project.snap_zero_crossing = true;
    core::Clip b = make_clip(28000, 20000, "B");
    core::Clip a = make_clip(10000, 20000, "A", asset_with_zeros(40000, {20020}));
    r.add_track({b, a});
    const gui::Modifiers alt{false, true, false, false};
    // Trim A's end out and back: the drag ends where it started.
    const Vec2 end{542, 180};
    LaneInput start;
    start.drag_started = true;
    start.dragged = true;
    start.press_origin = end;
    start.interact_pos = Vec2{560, 180};
    start.modifiers = alt;
    r.frame(0, start);
    r.move_to(0, end, alt);
    r.release(0, end);
    EXPECT_EQ(r.project.undo_stack.size(), 1u);
    // Sorted, refined to the zero crossing, crossfaded.
    ASSERT_EQ(r.clip(0).name, "A");
    // A's end moves from source frame 20000 to the zero at 20020. The overlap with B, which starts
    // at 28000, grows to 30020 − 28000 = 2020, and both fades take that length.
    EXPECT_EQ(r.clip(0).length, 20020u);
    EXPECT_EQ(r.clip(0).fade_out_frames, 2020u);
    EXPECT_EQ(r.clip(0, 1).fade_in_frames, 2020u);

    // A clip moved wholly inside another gets no crossfade.
    Rig inside;
    inside.add_track({make_clip(10000, 40000, "Long"), make_clip(60000, 5000, "Short")});
    // Short starts at 60000 (x 842). Moving it 200 px left puts it at 40000..45000, wholly inside
    // Long's 10000..50000, so it gets no crossfade.
    inside.drag(0, {867, 110}, {667, 110}, alt);
    EXPECT_EQ(inside.clip(0).name, "Long");
    EXPECT_EQ(inside.clip(0, 1).timeline_start, 40000u);
    EXPECT_EQ(inside.clip(0).fade_out_frames, 0u);
    EXPECT_EQ(inside.clip(0, 1).fade_in_frames, 0u);

    // A trim that snapped is not refined.
    Rig snapped;
    snapped.project.snap_zero_crossing = true;
    snapped.add_track({make_clip(10000, 20000, "A", asset_with_zeros(40000, {20980})),
                       make_clip(31000, 5000, "B")});
    // Without Alt the end snaps to B's start at 31000 (x 552), and the zero crossing at 20980 is
    // ignored.
    snapped.drag(0, {542, 180}, {548, 180});
    EXPECT_EQ(snapped.clip(0).end(), 31000u);
}

TEST(ClipGestures, AClipGoneMidDragIsLeftAlone) {
    Rig r;
    r.add_track({make_clip(10000, 20000, "A"), make_clip(60000, 5000, "B")});
    const std::uint64_t a_id = r.clip(0).id;
    LaneInput in;
    in.drag_started = true;
    in.dragged = true;
    in.press_origin = Vec2{440, 110};
    in.interact_pos = Vec2{450, 110};
    r.frame(0, in);
    // Something removes A while the button is held.
    ASSERT_TRUE(r.project.remove_clip(r.project.tracks[0].id, a_id));
    r.move_to(0, {500, 110});
    r.release(0, {500, 110});
    ASSERT_EQ(r.project.tracks[0].clips.size(), 1u);
    EXPECT_EQ(r.clip(0).timeline_start, 60000u);
    EXPECT_FALSE(r.view.clip_drag.is_active());
}

// Undo during a drag goes through the command path, which ends the drag; the frames that follow in
// the same gesture must neither edit the clip nor add to the history.
TEST(ClipGestures, UndoDuringADragEndsItThroughTheCommandPath) {
    ui::testing::AppFixture f;
    App& app = *f.app;
    core::Project& project = app.project;
    project.sample_rate = kRate;
    project.snap_zero_crossing = false;
    core::Track t = core::Track::create("t", 0);
    t.clips = {make_clip(10000, 20000, "A")};
    project.tracks.push_back(std::move(t));
    TimelineView& view = app.timeline_view;
    view.pixels_per_second = 80.0;
    view.magnetic_snap = false;
    TimelineSlots slots;
    // Each frame builds a lane, runs it, then applies and clears the slots, the way the panel does
    // with a frame's output.
    auto lane_frame = [&](LaneInput in) {
        Lane lane{project,
                  view,
                  0,
                  project.tracks[0].id,
                  kLane,
                  TimeAxis::of(view, kLane.min.x, project.sample_rate),
                  70000,
                  false,
                  Language::English,
                  slots};
        run_clip_lane(lane, in);
        apply_timeline_slots(project, view, slots);
        slots = TimelineSlots{};
    };
    LaneInput in;
    in.drag_started = true;
    in.dragged = true;
    in.press_origin = Vec2{440, 110};
    in.interact_pos = Vec2{460, 110};
    lane_frame(in);
    // A 20 px drag is 2000 frames.
    EXPECT_EQ(project.tracks[0].clips[0].timeline_start, 12000u);

    // Ctrl+Z while the button is held.
    run_command(app, *f.gui, Command{CommandKind::Undo});
    EXPECT_EQ(project.tracks[0].clips[0].timeline_start, 10000u);
    EXPECT_FALSE(view.clip_drag.is_active());
    // The rest of the gesture changes nothing.
    const std::uint64_t revision = project.revision;
    in = LaneInput{};
    in.dragged = true;
    in.interact_pos = Vec2{600, 110};
    lane_frame(in);
    in = LaneInput{};
    in.drag_stopped = true;
    in.interact_pos = Vec2{600, 110};
    lane_frame(in);
    EXPECT_EQ(project.tracks[0].clips[0].timeline_start, 10000u);
    EXPECT_EQ(project.revision, revision);
    EXPECT_TRUE(project.undo_stack.empty());
    // The undone move sits on the redo stack, and the rest of the gesture added no undo entry.
    EXPECT_EQ(project.redo_stack.size(), 1u);
}

// Frame offsets and differences clamp to the range of their type rather than wrapping.
// Second-to-frame conversion rounds half away from zero (−0.5 s at rate 3 is −1.5 frames, which
// gives −2), maps NaN to 0 and clamps infinities.
TEST(ClipGestures, SignedFrameArithmeticSaturates) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(offset_frame(100, -30), 70u);
    EXPECT_EQ(offset_frame(100, -300), 0u);
    EXPECT_EQ(offset_frame(100, kMin64), 0u);
    EXPECT_EQ(offset_frame(kMax - 5, 10), kMax);
    // Subtracting 2^63 from the largest frame stays in range, so the exact value is returned
    // rather than 0.
    EXPECT_EQ(offset_frame(kMax, kMin64), kMax - (static_cast<std::uint64_t>(kMax64) + 1));
    EXPECT_EQ(frame_difference(5, 8), -3);
    EXPECT_EQ(frame_difference(kMax, 0), kMax64);
    EXPECT_EQ(frame_difference(0, kMax), kMin64);
    EXPECT_EQ(seconds_to_frame_delta(-0.5, 3.0), -2);  // halves away from zero
    EXPECT_EQ(seconds_to_frame_delta(NAN, 48000.0), 0);
    EXPECT_EQ(seconds_to_frame_delta(1e300, 48000.0), kMax64);
    EXPECT_EQ(seconds_to_frame_delta(-INFINITY, 48000.0), kMin64);
}
