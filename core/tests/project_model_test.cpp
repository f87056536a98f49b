#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(ProjectModel, NewProjectDefaults) {
    const Project p(44100);
    EXPECT_EQ(p.name, "Untitled Project");
    EXPECT_EQ(p.sample_rate, 44100u);
    EXPECT_EQ(p.revision, 1u);
    EXPECT_FALSE(p.dirty);
    EXPECT_TRUE(p.auto_crossfade);
    EXPECT_TRUE(p.snap_zero_crossing);
    EXPECT_FALSE(p.loop_enabled);
    EXPECT_FALSE(p.loop_range || p.play_range || p.selection || p.path || p.noise_profile);
    EXPECT_TRUE(p.tracks.empty() && p.markers.empty());
    EXPECT_TRUE(p.undo_stack.empty() && p.redo_stack.empty());
    EXPECT_EQ(p.master_fx, quillet::settings::MasterBusConfig::defaults());
    EXPECT_EQ(p.master_gain_db, 0.0f);
    // A device rate below the floor still gives a usable project rate.
    EXPECT_EQ(Project(0).sample_rate, 8000u);
}

TEST(ProjectModel, IdentityChangesOnlyWithANewProject) {
    Project a;
    const Project b;
    EXPECT_NE(a.identity(), b.identity());
    const std::uint64_t before = a.identity();
    a.add_track_with_asset(shared_asset(), 0);
    a.undo();
    EXPECT_EQ(a.identity(), before);
    // A job's copy is the same project.
    const Project copy = a;
    EXPECT_EQ(copy.identity(), before);
    // Replacing the project (new, open) gives a new identity even at the same
    // revision.
    a = Project();
    EXPECT_NE(a.identity(), before);
    EXPECT_EQ(a.revision, 1u);
}

TEST(ProjectModel, ObjectIdCounterOnlyRises) {
    const std::uint64_t first = next_object_id();
    EXPECT_GT(next_object_id(), first);

    // A load whose largest id is far beyond the counter raises it past that id.
    const std::uint64_t loaded = first + 500;
    raise_object_id_counter(loaded);
    const std::uint64_t after_load = next_object_id();
    EXPECT_EQ(after_load, loaded + 1);
    // A load whose ids are all lower leaves it alone.
    raise_object_id_counter(10);
    EXPECT_EQ(next_object_id(), after_load + 1);
}

TEST(ProjectModel, TracksEndFrame) {
    Project p;
    EXPECT_EQ(tracks_end_frame(p.tracks), 0u);
    add_track(p);
    EXPECT_EQ(tracks_end_frame(p.tracks), 0u);
    EXPECT_EQ(p.duration_secs(), 0.0);
    add_track(p, {make_clip(100, 50), make_clip(1000, 200)});
    add_track(p, {make_clip(0, 900)});
    EXPECT_EQ(tracks_end_frame(p.tracks), 1200u);
    p.sample_rate = 0;  // only a damaged state, but it must not divide by zero
    EXPECT_EQ(p.duration_secs(), 1200.0);
    p.sample_rate = 48000;
    EXPECT_DOUBLE_EQ(p.duration_secs(), 0.025);
    // A loaded clip whose end would wrap ends at the last frame.
    add_track(p, {make_clip(kMax - 10, 100)});
    EXPECT_EQ(tracks_end_frame(p.tracks), kMax);
}

TEST(ProjectModel, AddTrackWithAsset) {
    Project p;
    const auto asset = make_asset(1234);
    const std::uint64_t id = p.add_track_with_asset(asset, 500);
    ASSERT_EQ(p.tracks.size(), 1u);
    const Track& t = p.tracks[0];
    EXPECT_EQ(t.id, id);
    EXPECT_EQ(t.name, "tone");
    EXPECT_EQ(t.color, (Rgb{0x42, 0xa5, 0xf5}));
    EXPECT_EQ(t.height, 136.0f);
    EXPECT_EQ(t.view_mode, ViewMode::Waveform);
    EXPECT_EQ(t.fx, quillet::settings::TrackFxConfig::defaults());
    ASSERT_EQ(t.clips.size(), 1u);
    const Clip& c = t.clips[0];
    // The track's id is drawn before its clip's.
    EXPECT_EQ(c.id, id + 1);
    EXPECT_EQ(c.name, "tone");
    EXPECT_EQ(c.asset, asset);
    EXPECT_EQ(c.timeline_start, 500u);
    EXPECT_EQ(c.source_offset, 0u);
    EXPECT_EQ(c.length, 1234u);
    EXPECT_EQ(c.fade_in_frames + c.fade_out_frames, 0u);
    EXPECT_EQ(p.revision, 2u);
    EXPECT_TRUE(p.dirty);
    EXPECT_EQ(p.undo_stack.size(), 1u);
}

TEST(ProjectModel, PaletteCountsEveryTrackBeforeTheNewOne) {
    Project p;
    add_track(p);  // a track added some other way still counts
    for (int i = 0; i < 8; ++i)
        p.add_track_with_asset(shared_asset(), 0);
    ASSERT_EQ(p.tracks.size(), 9u);
    EXPECT_EQ(p.tracks[1].color, kTrackPalette[1]);
    EXPECT_EQ(p.tracks[7].color, kTrackPalette[7]);
    // The ninth track wraps to the first colour.
    EXPECT_EQ(p.tracks[8].color, (Rgb{0x42, 0xa5, 0xf5}));
}

TEST(ProjectModel, SetAutomationPoint) {
    Track t;
    struct Step {
        std::uint64_t frame;
        float gain;
        std::size_t index;
        float stored;
    };
    const Step steps[] = {
        {1000, -80.0f, 0, -60.0f},  // clamped up
        {2000, 20.0f, 1, 12.0f},    // clamped down
        {1000, -6.0f, 0, -6.0f},    // same frame: replaced in place
        {500, 3.0f, 0, 3.0f},       // inserted before the others
        {1500, std::nanf(""), 2, -60.0f},
        {3000, -std::numeric_limits<float>::infinity(), 4, -60.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        EXPECT_EQ(t.set_automation_point(s.frame, s.gain), s.index);
        EXPECT_EQ(t.volume_automation[s.index].frame, s.frame);
        EXPECT_EQ(t.volume_automation[s.index].gain_db, s.stored);
    }
    const std::vector<AutomationPoint> want = {
        {500, 3.0f}, {1000, -6.0f}, {1500, -60.0f}, {2000, 12.0f}, {3000, -60.0f}};
    EXPECT_EQ(t.volume_automation, want);
}

TEST(ProjectModel, PlayRangeFollowsTheSelection) {
    Project p;
    EXPECT_FALSE(p.update_play_range());
    p.selection = Selection{std::nullopt, 100, 200};
    EXPECT_TRUE(p.update_play_range());
    EXPECT_EQ(p.play_range, (FrameRange{100, 200}));
    EXPECT_FALSE(p.update_play_range());
    p.selection = Selection{std::nullopt, 300, 300};  // invalid counts as none
    EXPECT_TRUE(p.update_play_range());
    EXPECT_FALSE(p.play_range);
    EXPECT_EQ(p.revision, 3u);
    EXPECT_FALSE(p.dirty);
}

// Copies of a track list share tracks until one side changes a track; a track
// reachable from a copy never changes again.
TEST(ProjectModel, TrackListCopiesAreIndependent) {
    TrackList a;
    Track t1 = Track::create("one", 0);
    t1.clips.push_back(make_clip(0, 100));
    a.push_back(t1);
    a.push_back(Track::create("two", 1));
    const TrackList b = a;
    EXPECT_TRUE(a.shares_track(0, b, 0));

    a.edit(0).clips[0].timeline_start = 50;
    EXPECT_EQ(b[0].clips[0].timeline_start, 0u);
    EXPECT_FALSE(a.shares_track(0, b, 0));
    EXPECT_TRUE(a.shares_track(1, b, 1));

    // Editing again after the copy was made needs no further copy.
    const Track* owned = &a[0];
    a.edit(0).name = "renamed";
    EXPECT_EQ(&a[0], owned);

    // The copy's side copies too: editing it leaves the original alone.
    TrackList c = b;
    c.edit(1).name = "changed";
    EXPECT_EQ(b[1].name, "two");
    EXPECT_EQ(a[1].name, "two");

    // Copy-assigning marks both sides.
    TrackList d;
    d = a;
    d.edit(0).gain_db = -3.0f;
    EXPECT_EQ(a[0].gain_db, 0.0f);
    // Equality compares values, not objects.
    TrackList e = a;
    e.edit(0);
    EXPECT_FALSE(e.shares_track(0, a, 0));
    EXPECT_EQ(e, a);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.index_of(a[1].id), 1u);
    EXPECT_EQ(a.find(12345678901ull), nullptr);
}
