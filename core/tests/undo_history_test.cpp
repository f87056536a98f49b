#include <gtest/gtest.h>

#include "quillet/core/project.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

TEST(UndoHistory, KeepsTheLast80Edits) {
    Project p;
    const auto track = add_track(p, {make_clip(0, 10)});
    const auto clip = p.tracks[0].clips[0].id;
    for (int i = 0; i < 81; ++i)
        ASSERT_TRUE(p.nudge_clip(track, clip, 1));
    EXPECT_EQ(p.undo_stack.size(), 80u);
    int undone = 0;
    while (p.undo())
        ++undone;
    EXPECT_EQ(undone, 80);
    // The first edit can no longer be undone.
    EXPECT_EQ(clip_at(p, 0, 0).timeline_start, 1u);
    // Both stacks together never hold more than 80.
    EXPECT_EQ(p.redo_stack.size(), 80u);
    EXPECT_TRUE(p.undo_stack.empty());
}

TEST(UndoHistory, UndoRedoRoundTrip) {
    Project p;
    EXPECT_FALSE(p.undo());
    EXPECT_FALSE(p.redo());
    EXPECT_EQ(p.revision, 1u);
    EXPECT_FALSE(p.dirty);

    add_track(p, {make_clip(0, 1000), make_clip(2000, 1000)});
    p.markers.push_back({next_object_id(), 1500, "verse", 1});
    p.selection = Selection{std::nullopt, 500, 2500};
    const DeepState before(p);
    // Outside code edits the master settings under the same protocol.
    p.push_undo();
    p.master_gain_db = -6.0f;
    p.master_fx.limiter.enabled = true;
    p.markers.clear();
    p.mark_changed();
    const std::uint64_t after_master = p.revision;
    // A ripple delete clears the selection; undo must bring it back.
    p.delete_range(*p.selection, true);
    EXPECT_FALSE(p.selection);
    const DeepState after(p);
    const std::uint64_t revision = p.revision;

    ASSERT_TRUE(p.undo());
    EXPECT_EQ(p.selection, (Selection{std::nullopt, 500, 2500}));
    EXPECT_EQ(p.master_gain_db, -6.0f);
    EXPECT_EQ(p.revision, after_master + 2);
    ASSERT_TRUE(p.undo());
    EXPECT_EQ(DeepState(p), before);
    EXPECT_EQ(p.revision, revision + 2);
    EXPECT_EQ(p.redo_stack.size(), 2u);

    ASSERT_TRUE(p.redo());
    ASSERT_TRUE(p.redo());
    EXPECT_EQ(DeepState(p), after);
    EXPECT_EQ(p.revision, revision + 4);
    EXPECT_FALSE(p.redo());

    // A new edit after an undo empties the redo stack.
    ASSERT_TRUE(p.undo());
    p.dirty = false;
    ASSERT_TRUE(p.split_at(500, std::nullopt));
    EXPECT_TRUE(p.redo_stack.empty());
    EXPECT_FALSE(p.redo());
}

TEST(UndoHistory, LeavesWhatASnapshotDoesNotHold) {
    Project p;
    add_track(p, {make_clip(0, 1000)});
    p.push_undo();
    p.tracks.edit(0).name = "renamed";
    p.mark_changed();
    p.auto_crossfade = false;
    p.snap_zero_crossing = false;
    p.loop_enabled = true;
    p.loop_range = FrameRange{10, 20};
    p.play_range = FrameRange{1, 2};
    auto profile = std::make_shared<const quillet::settings::NoiseProfile>();
    p.noise_profile = profile;
    p.name = "Song";
    p.path = "/tmp/song.quillet";
    p.sample_rate = 44100;

    ASSERT_TRUE(p.undo());
    EXPECT_EQ(p.tracks[0].name, "Track");
    EXPECT_FALSE(p.auto_crossfade);
    EXPECT_FALSE(p.snap_zero_crossing);
    EXPECT_TRUE(p.loop_enabled);
    EXPECT_EQ(p.loop_range, (FrameRange{10, 20}));
    EXPECT_EQ(p.play_range, (FrameRange{1, 2}));
    EXPECT_EQ(p.noise_profile, profile);
    EXPECT_EQ(p.name, "Song");
    EXPECT_EQ(p.path, std::filesystem::path("/tmp/song.quillet"));
    EXPECT_EQ(p.sample_rate, 44100u);
}

// Snapshots keep assets alive: a clip removed by an edit can still be undone
// after the project dropped its last own reference.
TEST(UndoHistory, SnapshotsKeepAssetsAlive) {
    Project p;
    auto asset = make_asset(500);
    const auto path = asset->file_path();
    const auto track = add_track(p, {make_clip(0, 500, 0, asset)});
    const std::weak_ptr<const Asset> watch = asset;
    asset.reset();
    ASSERT_TRUE(p.remove_clip(track, p.tracks[0].clips[0].id));
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(p.undo());
    EXPECT_EQ(clip_at(p, 0, 0).asset, watch.lock());
    // Once nothing refers to it the asset and its file go.
    p.redo();
    p.undo_stack.clear();
    p.redo_stack.clear();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Unchanged tracks are shared between the project and its history, changed ones
// are copied; what a snapshot shows never changes afterwards.
TEST(UndoHistory, SnapshotsShareOnlyUnchangedTracks) {
    Project p;
    for (int i = 0; i < 4; ++i)
        add_track(p, {make_clip(0, 1000), make_clip(2000, 1000)});
    const auto target = p.tracks[2].id;
    ASSERT_TRUE(p.nudge_clip(target, p.tracks[2].clips[0].id, 100));
    const UndoSnapshot& snap = p.undo_stack.back();
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.tracks.shares_track(i, snap.tracks, i), i != 2) << i;
    }
    EXPECT_EQ(snap.tracks[2].clips[0].timeline_start, 0u);
    // The project's own copy is changed in place by the next edit of that track.
    const Track* own = &p.tracks[2];
    p.tracks.edit(2);
    EXPECT_EQ(&p.tracks[2], own);
    // A split of all tracks copies all of them; the history keeps the old ones.
    ASSERT_TRUE(p.split_at(500, std::nullopt));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(p.tracks.shares_track(i, p.undo_stack.back().tracks, i));
    }
    EXPECT_EQ(p.undo_stack.front().tracks[0].clips.size(), 2u);
}

// A widget that changes the state while it draws hands over the snapshot it
// took before: the entry holds that state, under the same limit and redo rule.
TEST(UndoHistory, PushOfASnapshotTakenBefore) {
    Project p;
    add_track(p, {make_clip(0, 1000)});
    for (int i = 0; i < 80; ++i)
        p.push_undo();
    ASSERT_TRUE(p.undo());
    ASSERT_EQ(p.redo_stack.size(), 1u);

    UndoSnapshot before = p.snapshot();
    p.tracks.edit(0).gain_db = -6.0f;
    p.master_fx.eq.enabled = true;
    p.mark_changed();
    p.push_undo(std::move(before));
    EXPECT_EQ(p.undo_stack.size(), 80u);
    EXPECT_TRUE(p.redo_stack.empty());

    ASSERT_TRUE(p.undo());
    EXPECT_EQ(p.tracks[0].gain_db, 0.0f);
    EXPECT_FALSE(p.master_fx.eq.enabled);
    ASSERT_TRUE(p.redo());
    EXPECT_EQ(p.tracks[0].gain_db, -6.0f);
    EXPECT_TRUE(p.master_fx.eq.enabled);
}
