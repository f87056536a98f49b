/*
 * Checks the Project operations that edit clips: nudging, the automatic crossfade pass,
 * duplicating and removing, deleting a range, splitting, snapping to a zero crossing, trimming
 * either end and quick fades. Each case builds a fresh Project with add_track and make_clip, makes
 * one call, then checks the clips' spans, fades and ids along with the bookkeeping. A fresh
 * project is at revision 1 with an empty undo stack and is not dirty. One recorded edit moves it
 * to revision 2, sets dirty and pushes one undo entry, while a call that finds nothing to do must
 * leave all of these alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "quillet/core/project.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

namespace {

// The limits of both types let the nudge cases push a start past either end of the timeline and
// check that it clamps rather than wraps.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMinDelta = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxDelta = std::numeric_limits<std::int64_t>::max();

// An edit that found nothing to do left no trace.
void expect_untouched(const Project& p, const DeepState& before, std::uint64_t revision) {
    // Comparing the whole DeepState catches any change at all, not only the fields checked one by
    // one below.
    EXPECT_EQ(DeepState(p), before);
    EXPECT_EQ(p.revision, revision);
    EXPECT_TRUE(p.undo_stack.empty());
    EXPECT_FALSE(p.dirty);
}

// One undoable edit happened.
void expect_one_edit(const Project& p) {
    // Revision 2 is the fresh project's 1 plus exactly one edit, so two edits in one call would
    // fail here.
    EXPECT_EQ(p.revision, 2u);
    EXPECT_TRUE(p.dirty);
    EXPECT_EQ(p.undo_stack.size(), 1u);
}

}  // namespace

// Worked cases: 100 by -500 clamps to 0 and counts as a move; 0 by -10 clamps back to where it
// was, so nothing is recorded; the most negative delta from 5 lands on 0 and the largest positive
// delta from kMax - 3 lands on kMax, with neither one wrapping.
TEST(ClipEdits, Nudge) {
    struct Case {
        std::uint64_t start;
        std::int64_t delta;
        bool moved;
        std::uint64_t result;
    };
    const Case cases[] = {
        {100, -500, true, 0},   {0, -10, false, 0},      {100, 0, false, 100},
        {100, 250, true, 350},  {5, kMinDelta, true, 0}, {kMax - 3, kMaxDelta, true, kMax},
        {kMax, 1, false, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " by " << c.delta);
        Project p;
        const auto track = add_track(p, {make_clip(c.start, 10)});
        const auto clip = p.tracks[0].clips[0].id;
        const DeepState before(p);
        // The return value says whether the start really changed, so a clamp that lands on the old
        // start returns false.
        EXPECT_EQ(p.nudge_clip(track, clip, c.delta), c.moved);
        if (c.moved) {
            expect_one_edit(p);
        } else {
            // A refused nudge must not bump the revision, push an undo entry or mark the project
            // dirty.
            expect_untouched(p, before, 1);
        }
        EXPECT_EQ(clip_at(p, 0, 0).timeline_start, c.result);
    }
    Project p;
    const auto track = add_track(p, {make_clip(0, 10)});
    const DeepState before(p);
    // An unknown clip id on a known track and a known clip on an unknown track are both refused.
    EXPECT_FALSE(p.nudge_clip(track, 999'999'999, 5));
    EXPECT_FALSE(p.nudge_clip(999'999'999, p.tracks[0].clips[0].id, 5));
    expect_untouched(p, before, 1);
}

TEST(ClipEdits, NudgeKeepsStartOrderAndCrossfades) {
    Project p;
    const auto track = add_track(p, {make_clip(0, 1000), make_clip(900, 1000)});
    const auto second = p.tracks[0].clips[1].id;
    // The clips start as [0,1000) and [900,1900); moving the second to 800 gives an overlap of
    // 200, and the crossfade pass turns that into a 200-frame fade on each side.
    ASSERT_TRUE(p.nudge_clip(track, second, -100));
    EXPECT_EQ(clip_at(p, 0, 0).fade_out_frames, 200u);
    EXPECT_EQ(clip_at(p, 0, 1).fade_in_frames, 200u);

    // Moving past a neighbour re-sorts, and equal starts keep the order they
    // had, as a stable sort leaves them.
    const auto first = p.tracks[0].clips[0].id;
    // With crossfades off, the later moves check only the order of the clips.
    p.auto_crossfade = false;
    const auto order = [&] {
        return std::vector<std::uint64_t>{clip_at(p, 0, 0).id, clip_at(p, 0, 1).id};
    };
    // 0 + 801 puts the first clip at 801, past the second at 800.
    ASSERT_TRUE(p.nudge_clip(track, first, 801));
    EXPECT_EQ(order(), (std::vector{second, first}));
    ASSERT_TRUE(p.nudge_clip(track, first, -1));  // onto the other's start
    EXPECT_EQ(order(), (std::vector{second, first}));
    // Both clips now sit at 800, and moving the second to 801 puts it after the first.
    ASSERT_TRUE(p.nudge_clip(track, second, 1));
    EXPECT_EQ(order(), (std::vector{first, second}));
    ASSERT_TRUE(p.nudge_clip(track, second, -1));
    EXPECT_EQ(order(), (std::vector{first, second}));
}

// Worked rules from the cases: an overlap of 200 gives both sides 200. An overlap at least as long
// as the later clip, a shared start, or clips that only touch give nothing. A fade already longer
// than the overlap stays. Clips are sorted by start first. Only neighbours in start order count:
// in the last case [0,1000) and [100,2100) overlap by 900, the third clip lies wholly inside the
// second, and the first and third are not neighbours.
TEST(ClipEdits, AutoCrossfadePass) {
    struct In {
        std::uint64_t start, length, fade_in, fade_out;
    };
    struct Case {
        const char* what;
        std::vector<In> clips;
        // fade_in, fade_out per clip after the pass, in start order
        std::vector<std::pair<std::uint64_t, std::uint64_t>> fades;
    };
    const Case cases[] = {
        {"overlap of 200", {{0, 1000, 0, 0}, {800, 1000, 0, 0}}, {{0, 200}, {200, 0}}},
        {"overlap not shorter than the second clip",
         {{0, 1000, 0, 0}, {800, 150, 0, 0}},
         {{0, 0}, {0, 0}}},
        {"same start", {{500, 1000, 0, 0}, {500, 300, 0, 0}}, {{0, 0}, {0, 0}}},
        {"touching, not overlapping", {{0, 1000, 0, 0}, {1000, 10, 0, 0}}, {{0, 0}, {0, 0}}},
        {"longer fades stay", {{0, 1000, 0, 500}, {800, 1000, 50, 0}}, {{0, 500}, {200, 0}}},
        {"sorted first", {{800, 1000, 0, 0}, {0, 1000, 0, 0}}, {{0, 200}, {200, 0}}},
        {"neighbours only",
         {{0, 1000, 0, 0}, {100, 2000, 0, 0}, {900, 100, 0, 0}},
         {{0, 900}, {900, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Track t;
        for (const In& in : c.clips) {
            Clip clip = make_clip(in.start, in.length);
            clip.fade_in_frames = in.fade_in;
            clip.fade_out_frames = in.fade_out;
            t.clips.push_back(clip);
        }
        const bool pending = t.auto_crossfades_pending();
        const Track before = t;
        t.apply_auto_crossfades();
        EXPECT_EQ(pending, !(t == before));
        ASSERT_EQ(t.clips.size(), c.fades.size());
        for (std::size_t i = 0; i < c.fades.size(); ++i) {
            EXPECT_EQ(t.clips[i].fade_in_frames, c.fades[i].first) << i;
            EXPECT_EQ(t.clips[i].fade_out_frames, c.fades[i].second) << i;
        }
    }
}

TEST(ClipEdits, RemoveAndDuplicate) {
    Project p;
    const auto track = add_track(p, {make_clip(0, 100), make_clip(100, 50), make_clip(500, 10)});
    // tracks.edit(0) gives the mutable access needed to set clip fields directly, without going
    // through an undoable edit.
    Clip& first = p.tracks.edit(0).clips[0];
    first.fade_in_frames = 7;
    first.gain_db = -3.0f;
    first.muted = true;
    first.source_offset = 42;
    const Clip original = first;
    const DeepState before(p);
    // An id that is on no clip is refused by both calls, with no trace.
    EXPECT_FALSE(p.duplicate_clip(track, 123'456'789'000));
    EXPECT_FALSE(p.remove_clip(track, 123'456'789'000));
    expect_untouched(p, before, 1);

    // The copy lands at the clip's end, right after the clip and before a clip
    // that already starts there.
    ASSERT_TRUE(p.duplicate_clip(track, original.id));
    expect_one_edit(p);
    ASSERT_EQ(p.tracks[0].clips.size(), 4u);
    Clip copy = clip_at(p, 0, 1);
    EXPECT_NE(copy.id, original.id);
    EXPECT_EQ(copy.timeline_start, 100u);
    // Once the id and start are put back, the copy must equal the original in every other field:
    // fades, gain, mute and source offset.
    copy.id = original.id;
    copy.timeline_start = original.timeline_start;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(clip_at(p, 0, 2).timeline_start, 100u);
    EXPECT_EQ(clip_at(p, 0, 2).fade_in_frames, 0u);  // no crossfade pass

    // Removing the original leaves the copy at 100 in first place, and the undo stack then holds
    // both edits.
    ASSERT_TRUE(p.remove_clip(track, original.id));
    EXPECT_EQ(spans(p.tracks[0]), (decltype(spans(p.tracks[0])){{100, 100}, {100, 50}, {500, 10}}));
    EXPECT_EQ(p.undo_stack.size(), 2u);
}

// Worked numbers: the clip covers [500,3000) from source offset 100 and the range [1000,2000) is
// deleted. The left piece keeps [500,1000), length 500, with its fade-in cut from 2000 to 500. The
// right piece has length 1000 and source offset 100 + (2000 - 500) = 1600, with its fade-out cut
// to 1000. With ripple it and every later clip move back by the 1000 deleted frames.
TEST(ClipEdits, DeleteRangeAcrossAClip) {
    for (bool ripple : {false, true}) {
        SCOPED_TRACE(ripple);
        Project p;
        Clip c = make_clip(500, 2500, 100);
        c.fade_in_frames = 2000;
        c.fade_out_frames = 2000;
        c.gain_db = -2.0f;
        c.muted = true;
        const std::uint64_t id = c.id;
        add_track(p, {c, make_clip(5000, 10)});
        // The marker sits inside the deleted range, so it shows that markers stay put even there.
        p.markers.push_back({next_object_id(), 2500, "m", 0});
        p.selection = Selection{std::nullopt, 1000, 2000};

        p.delete_range(*p.selection, ripple);
        expect_one_edit(p);
        ASSERT_EQ(p.tracks[0].clips.size(), 3u);
        const Clip& left = clip_at(p, 0, 0);
        const Clip& right = clip_at(p, 0, 1);
        EXPECT_EQ(left.id, id);
        EXPECT_EQ(left.timeline_start, 500u);
        EXPECT_EQ(left.length, 500u);
        EXPECT_EQ(left.source_offset, 100u);
        // Each piece keeps the fade of the edge it still has, no longer than
        // itself, and none at the cut.
        EXPECT_EQ(left.fade_in_frames, 500u);
        EXPECT_EQ(left.fade_out_frames, 0u);
        EXPECT_TRUE(left.muted);
        EXPECT_NE(right.id, id);
        // The right piece gets a fresh id above the original's, while the left piece keeps the
        // original id.
        EXPECT_GT(right.id, id);
        EXPECT_EQ(right.timeline_start, ripple ? 1000u : 2000u);
        EXPECT_EQ(right.length, 1000u);
        EXPECT_EQ(right.source_offset, 1600u);
        EXPECT_EQ(right.fade_in_frames, 0u);
        EXPECT_EQ(right.fade_out_frames, 1000u);
        EXPECT_EQ(right.gain_db, -2.0f);
        EXPECT_TRUE(right.muted);
        EXPECT_EQ(clip_at(p, 0, 2).timeline_start, ripple ? 4000u : 5000u);
        // Markers never move with a delete.
        EXPECT_EQ(p.markers[0].frame, 2500u);
        // A ripple delete clears the selection; a plain delete keeps it.
        EXPECT_EQ(p.selection.has_value(), !ripple);
    }
}

// Worked case "empty space with ripple": deleting [100,200) moves everything from 200 on back by
// 100, so [200,300) becomes [100,200) and track two's 250 and 600 become 150 and 500. With "cuts
// at both edges", [400,500) keeps [450,500), which lands at 50 after the ripple.
TEST(ClipEdits, DeleteRangeCases) {
    struct Case {
        const char* what;
        std::uint64_t a, b;
        bool scoped;  // to the first track
        bool ripple;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> first, second;
    };
    // Track one: [0,100) [200,300) [400,500); track two: [250,350) [600,700).
    const Case cases[] = {
        {"inside removes whole clips",
         150,
         350,
         false,
         false,
         {{0, 100}, {400, 100}},
         {{600, 100}}},
        {"ripple closes the gap", 150, 350, false, true, {{0, 100}, {200, 100}}, {{400, 100}}},
        {"scope leaves other tracks",
         150,
         350,
         true,
         true,
         {{0, 100}, {200, 100}},
         {{250, 100}, {600, 100}}},
        {"empty space",
         100,
         200,
         false,
         false,
         {{0, 100}, {200, 100}, {400, 100}},
         {{250, 100}, {600, 100}}},
        {"empty space with ripple",
         100,
         200,
         false,
         true,
         {{0, 100}, {100, 100}, {300, 100}},
         {{150, 100}, {500, 100}}},
        {"cuts at both edges", 50, 450, false, true, {{0, 50}, {50, 50}}, {{200, 100}}},
        {"everything", 0, 1000, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        const auto t1 = add_track(p, {make_clip(0, 100), make_clip(200, 100), make_clip(400, 100)});
        add_track(p, {make_clip(250, 100), make_clip(600, 100)});
        // A scope of nullopt applies the delete to every track.
        p.delete_range(Selection{c.scoped ? std::optional(t1) : std::nullopt, c.a, c.b}, c.ripple);
        // Every case, including "empty space" without ripple where no clip changes, is recorded as
        // one edit.
        expect_one_edit(p);
        EXPECT_EQ(spans(p.tracks[0]), c.first);
        EXPECT_EQ(spans(p.tracks[1]), c.second);
    }
}

TEST(ClipEdits, DeleteRangeWithNothingToDo) {
    Project p;
    add_track(p, {make_clip(0, 100)});
    const DeepState before(p);
    // A zero-length range and a reversed one (60 to 50) record nothing.
    p.delete_range(Selection{std::nullopt, 50, 50}, true);
    p.delete_range(Selection{std::nullopt, 60, 50}, true);
    expect_untouched(p, before, 1);
    // A scope naming no track still records the delete.
    p.delete_range(Selection{987'654'321'000, 0, 50}, false);
    expect_one_edit(p);
    // Only the tracks are compared, because the revision and undo stack have changed.
    EXPECT_EQ(DeepState(p).tracks, before.tracks);
}

// Clip a covers [0,1000) from source offset 10 with fades of 600 and 700; track two holds
// [200,1200) and [1500,1600).
TEST(ClipEdits, SplitAt) {
    Project p;
    Clip a = make_clip(0, 1000, 10);
    a.fade_in_frames = 600;
    a.fade_out_frames = 700;
    const auto t1 = add_track(p, {a, make_clip(2000, 100)});
    const auto t2 = add_track(p, {make_clip(200, 1000), make_clip(1500, 100)});
    const DeepState before(p);
    // Exactly on an edge, or outside every clip: nothing.
    EXPECT_FALSE(p.split_at(0, std::nullopt));
    EXPECT_FALSE(p.split_at(1200, std::nullopt));
    EXPECT_FALSE(p.split_at(1000, t1));
    EXPECT_FALSE(p.split_at(1800, std::nullopt));
    expect_untouched(p, before, 1);

    // Overlapping clips on two tracks are both split.
    ASSERT_TRUE(p.split_at(400, std::nullopt));
    expect_one_edit(p);
    using Spans = decltype(spans(p.tracks[0]));
    EXPECT_EQ(spans(p.tracks[0]), (Spans{{0, 400}, {400, 600}, {2000, 100}}));
    EXPECT_EQ(spans(p.tracks[1]), (Spans{{200, 200}, {400, 800}, {1500, 100}}));
    const Clip& left = clip_at(p, 0, 0);
    const Clip& right = clip_at(p, 0, 1);
    EXPECT_EQ(left.id, a.id);
    EXPECT_EQ(left.fade_in_frames, 400u);
    EXPECT_EQ(left.fade_out_frames, 0u);
    EXPECT_EQ(right.source_offset, 410u);
    EXPECT_EQ(right.fade_in_frames, 0u);
    EXPECT_EQ(right.fade_out_frames, 600u);
    EXPECT_GT(right.id, a.id);
    EXPECT_GT(clip_at(p, 1, 1).id, right.id);  // ids drawn in track order

    // A scope splits only its own track.
    ASSERT_TRUE(p.split_at(2050, t1));
    // t2 has no clip at 2050, so a split scoped to it is refused.
    EXPECT_FALSE(p.split_at(2050, t2));
    EXPECT_EQ(p.tracks[0].clips.size(), 4u);
}

// Worked window: 48000 / 125 = 384 frames, so 2000 - 384 snaps and 2000 - 385 does not; 2000 Hz
// gives 16, raised to 32; 192000 Hz gives 1536, cut to 1024. The window reaches either side of the
// position, as 2000 + 300 shows.
TEST(ClipEdits, ZeroCrossingSnap) {
    // The window is rate/125 frames, at least 32 and at most 1024.
    struct Case {
        std::uint32_t rate;
        std::uint64_t position;
        std::uint64_t snapped;
    };
    const Case cases[] = {
        {48000, 2000 - 384, 2000},          {48000, 2000 - 385, 2000 - 385},
        {48000, 2000 + 300, 2000},          {2000, 2000 - 32, 2000},
        {2000, 2000 - 33, 2000 - 33},       {192000, 2000 - 1024, 2000},
        {192000, 2000 - 1025, 2000 - 1025},
    };
    // The asset is 10000 frames long and has a zero crossing at source frame 2000; the clips at
    // timeline 0 with offset 0 put it at timeline frame 2000.
    const auto asset = make_asset(10'000, {2000});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.position);
        Project p;
        p.sample_rate = c.rate;  // below 8000 only by hand: shows the 32-frame floor
        add_track(p, {make_clip(0, 5000, 0, asset)});
        EXPECT_EQ(p.snap_to_zero_crossing(c.position, std::nullopt), c.snapped);
    }

    Project p;
    // The asset's zero (source frame 2000) lies beyond this clip's end: no snap.
    const auto outside = add_track(p, {make_clip(0, 1900, 0, asset)});
    EXPECT_EQ(p.snap_to_zero_crossing(1800, outside), 1800u);
    // A clip reaching the zero through its source offset snaps there.
    const auto offset = add_track(p, {make_clip(10'000, 1000, 1500, asset)});
    EXPECT_EQ(p.snap_to_zero_crossing(10'400, offset), 10'500u);
    // Without a scope the first clip in track order decides.
    EXPECT_EQ(p.snap_to_zero_crossing(10'400, std::nullopt), 10'500u);
    // With snapping switched off the position comes back unchanged.
    p.snap_zero_crossing = false;
    EXPECT_EQ(p.snap_to_zero_crossing(10'400, offset), 10'400u);
    p.snap_zero_crossing = true;
    // An offset loaded from a file that wraps when added to lies beyond the
    // asset: nothing to snap to.
    const auto wrapped = add_track(p, {make_clip(20'000, 1000, kMax - 5, asset)});
    EXPECT_EQ(p.snap_to_zero_crossing(20'100, wrapped), 20'100u);

    // Splits and trims cut at the snapped position.
    ASSERT_TRUE(p.split_at(10'400, offset));
    EXPECT_EQ(clip_at(p, 1, 0).length, 500u);
}

// Worked bounds: a trim must keep at least 64 frames, so 1063 (63 left) is refused and 1064 keeps
// 64. Positions on the clip's end or before its start are not inside it. The 80-frame fades are
// cut to the new length when that is shorter.
TEST(ClipEdits, TrimEnd) {
    struct Case {
        std::uint64_t position;
        bool trimmed;
        std::uint64_t length;
    };
    // A 100-frame clip at 1000 with fades of 80.
    const Case cases[] = {
        {1063, false, 100}, {1064, true, 64},  {1099, true, 99},
        {1100, false, 100}, {999, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Project p;
        Clip clip = make_clip(1000, 100);
        clip.fade_in_frames = 80;
        clip.fade_out_frames = 80;
        const auto t = add_track(p, {clip});
        EXPECT_EQ(p.trim_clip_end_at(c.position, t, false), c.trimmed);
        EXPECT_EQ(clip_at(p, 0, 0).length, c.length);
        EXPECT_EQ(p.undo_stack.size(), c.trimmed ? 1u : 0u);
        EXPECT_EQ(clip_at(p, 0, 0).fade_in_frames, std::min<std::uint64_t>(80, c.length));
        EXPECT_EQ(clip_at(p, 0, 0).fade_out_frames, std::min<std::uint64_t>(80, c.length));
    }
}

TEST(ClipEdits, TrimEndRippleAndScope) {
    Project p;
    const auto t1 = add_track(p, {make_clip(0, 1000), make_clip(1000, 500), make_clip(3000, 10)});
    add_track(p, {make_clip(0, 2000), make_clip(2500, 10)});
    // Without a scope every track trims the clip under frame 600 and, with ripple, shifts its own
    // later clips back by what it removed: 400 on track one and 1400 on track two.
    ASSERT_TRUE(p.trim_clip_end_at(600, std::nullopt, true));
    using Spans = decltype(spans(p.tracks[0]));
    // Each track trims its own first clip there and closes its own gap.
    EXPECT_EQ(spans(p.tracks[0]), (Spans{{0, 600}, {600, 500}, {2600, 10}}));
    EXPECT_EQ(spans(p.tracks[1]), (Spans{{0, 600}, {1100, 10}}));
    // A scoped trim without ripple moves nothing later and leaves the other track alone.
    ASSERT_TRUE(p.trim_clip_end_at(300, t1, false));
    EXPECT_EQ(spans(p.tracks[0]), (Spans{{0, 300}, {600, 500}, {2600, 10}}));
    EXPECT_EQ(p.tracks[1].clips[0].length, 600u);
}

// The clip covers [1000,2000) from offset 50 with a 900-frame fade-in. Trimming at 1400 gives
// offset 450 and length 600, and cuts the fade-in to 600. The call returns the new playhead: 1000
// with ripple, where the clip and all later clips move back by 400, otherwise 1400.
TEST(ClipEdits, TrimStart) {
    for (bool ripple : {false, true}) {
        SCOPED_TRACE(ripple);
        Project p;
        Clip c = make_clip(1000, 1000, 50);
        c.fade_in_frames = 900;
        const auto t = add_track(p, {c, make_clip(2000, 100), make_clip(2500, 100)});
        const DeepState before(p);
        // 2000 - 1937 = 63 frames would be left, one below the minimum.
        EXPECT_FALSE(p.trim_clip_start_at(1937, t, ripple));  // would keep 63
        EXPECT_FALSE(p.trim_clip_start_at(1000, t, ripple));  // on the start
        expect_untouched(p, before, 1);

        const auto playhead = p.trim_clip_start_at(1400, t, ripple);
        ASSERT_TRUE(playhead);
        expect_one_edit(p);
        const Clip& trimmed = clip_at(p, 0, 0);
        EXPECT_EQ(trimmed.source_offset, 450u);
        EXPECT_EQ(trimmed.length, 600u);
        EXPECT_EQ(trimmed.fade_in_frames, 600u);
        using Spans = decltype(spans(p.tracks[0]));
        if (ripple) {
            EXPECT_EQ(*playhead, 1000u);
            EXPECT_EQ(spans(p.tracks[0]), (Spans{{1000, 600}, {1600, 100}, {2100, 100}}));
        } else {
            EXPECT_EQ(*playhead, 1400u);
            EXPECT_EQ(spans(p.tracks[0]), (Spans{{1400, 600}, {2000, 100}, {2500, 100}}));
        }
    }
    // The edge of the minimum: end >= position + 64.
    Project p;
    const auto t = add_track(p, {make_clip(0, 100)});
    // Trimming at 36 keeps exactly 64 frames of the 100, so the trim is allowed and returns 36.
    EXPECT_EQ(p.trim_clip_start_at(36, t, false), 36u);
    EXPECT_EQ(spans(p.tracks[0]), (decltype(spans(p.tracks[0])){{36, 64}}));
}

TEST(ClipEdits, TrimRunsTheCrossfadePassOnEveryTrackInScope) {
    Project p;
    add_track(p, {make_clip(0, 1000)});
    // Overlapping clips left without crossfades (say, loaded from a file).
    add_track(p, {make_clip(0, 1000), make_clip(800, 1000)});
    // The scope names only track 0, so the overlapping clips on track 1 get no crossfades.
    ASSERT_TRUE(p.trim_clip_end_at(500, p.tracks[0].id, false));
    EXPECT_EQ(clip_at(p, 1, 0).fade_out_frames, 0u);  // outside the scope
    // Track 1's first clip also covers 400 and is trimmed to [0,400), which ends before the 800
    // clip starts, so the pass finds no overlap.
    ASSERT_TRUE(p.trim_clip_end_at(400, std::nullopt, false));
    EXPECT_EQ(clip_at(p, 1, 0).fade_out_frames, 0u);  // trimmed to 400: no overlap
    EXPECT_EQ(clip_at(p, 0, 0).length, 400u);

    Project q;
    add_track(q, {make_clip(0, 1000)});
    add_track(q, {make_clip(5000, 1000), make_clip(5800, 1000)});
    // Track two has no clip at 500 but is still in scope, so the pass runs there and crossfades
    // its overlap of 200.
    ASSERT_TRUE(q.trim_clip_end_at(500, std::nullopt, false));
    EXPECT_EQ(clip_at(q, 1, 0).fade_out_frames, 200u);
    EXPECT_EQ(clip_at(q, 1, 1).fade_in_frames, 200u);
}

// Worked cases at 48000 Hz for a clip at 1000: inside the clip the fade reaches the position (6000
// - 1000 = 5000 in, 31000 - 6000 = 25000 out), limited by the room the other fade leaves (30000 -
// 28000 = 2000). On an edge it is a quarter second (12000), or half the room when that is smaller
// (20000 / 2 = 10000), or it switches an existing fade off. With 0 frames of room the result is 0,
// and with 1 it is 1.
TEST(ClipEdits, QuickFade) {
    struct Case {
        const char* what;
        std::uint64_t length, fade_in, fade_out;
        std::uint64_t position;  // the clip starts at 1000
        bool fade_in_flag;
        std::uint64_t result;
    };
    const Case cases[] = {
        {"inside: reaches the position", 30000, 0, 0, 6000, true, 5000},
        {"inside: limited by the other fade", 30000, 0, 28000, 6000, true, 2000},
        {"inside: fade-out", 30000, 0, 0, 6000, false, 25000},
        {"edge: default quarter second", 30000, 0, 0, 1000, true, 12000},
        {"edge: end works too", 30000, 0, 0, 31000, false, 12000},
        {"edge: half the room when short", 20000, 0, 0, 1000, true, 10000},
        {"edge: half the room after the other fade", 30000, 0, 10000, 1000, true, 10000},
        {"edge: switches a fade off", 30000, 500, 0, 1000, true, 0},
        {"edge: no room", 100, 0, 100, 1000, true, 0},
        {"edge: one frame of room", 101, 0, 100, 1000, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p(48000);
        Clip clip = make_clip(1000, c.length);
        clip.fade_in_frames = c.fade_in;
        clip.fade_out_frames = c.fade_out;
        add_track(p, {clip});
        const auto seconds = p.quick_fade(c.position, std::nullopt, c.fade_in_flag);
        ASSERT_TRUE(seconds);
        // The result comes back in seconds, the frame count divided by the project rate.
        EXPECT_DOUBLE_EQ(*seconds, static_cast<double>(c.result) / 48000.0);
        const Clip& after = clip_at(p, 0, 0);
        EXPECT_EQ(c.fade_in_flag ? after.fade_in_frames : after.fade_out_frames, c.result);
        EXPECT_EQ(c.fade_in_flag ? after.fade_out_frames : after.fade_in_frames,
                  c.fade_in_flag ? c.fade_out : c.fade_in);
        expect_one_edit(p);
    }
}

TEST(ClipEdits, QuickFadeFindsItsClip) {
    Project p(48000);
    const auto t1 = add_track(p, {make_clip(0, 1000)});
    add_track(p, {make_clip(5000, 48000)});
    const DeepState before(p);
    // No track has a clip at 2000, so nothing is returned and nothing is recorded.
    EXPECT_FALSE(p.quick_fade(2000, std::nullopt, true));
    expect_untouched(p, before, 1);
    // The scoped track has no clip there: any track serves.
    EXPECT_EQ(p.quick_fade(5000, t1, true), 0.25);
    EXPECT_EQ(clip_at(p, 1, 0).fade_in_frames, 12000u);
    // A second call on the edge switches it off again.
    EXPECT_EQ(p.quick_fade(5000, t1, true), 0.0);
    EXPECT_EQ(clip_at(p, 1, 0).fade_in_frames, 0u);
    // A tiny rate still gives the 64-frame minimum; rate 0 divides by 1.
    p.sample_rate = 0;
    // Position 0 is the start edge of t1's clip, and a fade-out is accepted there. The 64-frame
    // minimum over a rate of 1 gives 64.0 seconds.
    EXPECT_EQ(p.quick_fade(0, t1, false), 64.0);
}
