#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>

#include "mix_fixtures.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/engine_shared.hpp"
#include "quillet/engine/mix_snapshot.hpp"

using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

namespace {
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

core::AssetRef small_asset() {
    return make_asset(256, 48000, [](std::uint64_t i, int) { return 0.001f * i; });
}
}  // namespace

// The fields of a snapshot, with the ranges' validity rules and the saturated
// project end.
TEST(MixSnapshot, BuildsFromTheProject) {
    core::Project p(44100);
    auto asset = small_asset();
    {
        const MixSnapshot empty = build_mix_snapshot(p);
        EXPECT_EQ(empty.project_end, 0u);
        EXPECT_TRUE(empty.tracks.empty());
        EXPECT_EQ(empty.sample_rate, 44100u);
    }
    add_track(p, {make_clip(asset, 100, 50), make_clip(asset, 1000, 200)});
    add_track(p);
    p.play_range = core::FrameRange{500, 500};
    p.loop_range = core::FrameRange{700, 700};
    p.loop_enabled = true;
    p.master_gain_db = -3.0f;
    p.noise_profile = std::make_shared<const settings::NoiseProfile>();
    p.master_fx.mono_monitor = true;

    const MixSnapshot s = build_mix_snapshot(p);
    EXPECT_EQ(s.project_end, 1200u);
    EXPECT_FALSE(s.play_range.has_value());
    ASSERT_TRUE(s.loop_range.has_value());
    EXPECT_EQ(*s.loop_range, (core::FrameRange{700, 700}));
    EXPECT_TRUE(s.loop_enabled);
    EXPECT_EQ(s.master_gain_db, -3.0f);
    EXPECT_EQ(s.noise_profile, p.noise_profile);
    EXPECT_TRUE(s.master_fx.mono_monitor);
    EXPECT_EQ(s.revision, p.revision);
    EXPECT_EQ(s.tracks, p.tracks);

    p.play_range = core::FrameRange{10, 20};
    EXPECT_EQ(build_mix_snapshot(p).play_range, (core::FrameRange{10, 20}));

    // A clip whose end wraps counts as ending at the last frame.
    add_track(p, {make_clip(asset, kMax - 10, 100)});
    EXPECT_EQ(build_mix_snapshot(p).project_end, kMax);
}

// Later edits of the project never reach a published snapshot.
TEST(MixSnapshot, IsUnaffectedByLaterEdits) {
    core::Project p;
    auto asset = small_asset();
    add_track(p, {make_clip(asset, 0, 100)});
    const MixSnapshot s = build_mix_snapshot(p);
    const core::Track before = s.tracks[0];

    const std::uint64_t clip_id = p.tracks[0].clips[0].id;
    ASSERT_TRUE(p.nudge_clip(p.tracks[0].id, clip_id, 40));
    p.tracks.edit(0).gain_db = -6.0f;
    p.tracks.edit(0).fx.eq.enabled = true;
    p.tracks.erase(0);

    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0], before);
    EXPECT_EQ(s.tracks[0].clips[0].timeline_start, 0u);
}

TEST(EngineShared, StartValues) {
    EngineShared s;
    EXPECT_EQ(s.seek_generation.load(), 1u);
    EXPECT_EQ(s.short_term_lufs.load(), -70.0f);
    EXPECT_EQ(s.integrated_lufs.load(), -70.0f);
    EXPECT_EQ(s.true_peak_dbtp.load(), -70.0f);
    EXPECT_EQ(s.true_peak_max_dbtp.load(), -70.0f);
    for (const auto& b : s.spectrum_bands)
        EXPECT_EQ(b.load(), -96.0f);
    for (const auto& p : s.scope_points)
        EXPECT_EQ(p.load(), 0u);
    EXPECT_EQ(s.correlation.load(), 0.0f);
    EXPECT_EQ(s.latency_ms.load(), 0.0f);
    EXPECT_FALSE(s.playing.load());
    EXPECT_EQ(s.end_generation.load(), 0u);
}

// publish_snapshot rebuilds only when the project changed: two calls without a
// change build one snapshot at most; a change publishes a new one.
TEST(PublishSnapshot, RebuildsOnlyOnChange) {
    core::Project p;
    AudioSystem audio;
    audio.engine = std::make_unique<Engine>(p, nullptr);
    SnapshotCell& cell = *audio.engine->snapshot_cell;
    const MixSnapshotRef first = cell.load();
    EXPECT_EQ(first->revision, p.revision);

    publish_snapshot(audio, p);
    publish_snapshot(audio, p);
    EXPECT_EQ(cell.load(), first);

    add_track(p);
    publish_snapshot(audio, p);
    const MixSnapshotRef second = cell.load();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->tracks.size(), 1u);
    publish_snapshot(audio, p);
    EXPECT_EQ(cell.load(), second);

    // Without an engine nothing is built and nothing fails.
    AudioSystem none;
    publish_snapshot(none, p);
}

// A project replaced by New or Open is published even when its revision equals
// the one published last (both start at 1).
TEST(PublishSnapshot, ReplacedProjectAtTheSameRevision) {
    core::Project p;
    auto asset = small_asset();
    add_track(p, {make_clip(asset, 0, 100)});
    AudioSystem audio;
    audio.engine = std::make_unique<Engine>(p, nullptr);
    ASSERT_EQ(audio.engine->snapshot_cell->load()->tracks.size(), 1u);

    core::Project replaced;
    replaced.revision = p.revision;
    publish_snapshot(audio, replaced);
    EXPECT_TRUE(audio.engine->snapshot_cell->load()->tracks.empty());
    EXPECT_EQ(audio.engine->published_identity, replaced.identity());
}

// A replaced snapshot is freed on the publishing thread once the mixer's pass
// has let go of it, never by the mixer: the asset it holds outlives the
// mixer's reference.
TEST(PublishSnapshot, ReplacedSnapshotsAreFreedByThePublisher) {
    core::Project p;
    std::weak_ptr<const core::Asset> watch;
    {
        auto asset = small_asset();
        watch = asset;
        add_track(p, {make_clip(asset, 0, 100)});
    }
    AudioSystem audio;
    audio.engine = std::make_unique<Engine>(p, nullptr);

    // A mixer pass holds the current snapshot on its own thread.
    MixSnapshotRef pass_reference = audio.engine->snapshot_cell->load();
    p.tracks.erase(0);
    p.mark_changed();
    publish_snapshot(audio, p);
    EXPECT_EQ(audio.engine->retired_snapshots.size(), 1u);
    EXPECT_FALSE(watch.expired());

    std::thread mixer([r = std::move(pass_reference)]() mutable { r.reset(); });
    mixer.join();
    EXPECT_FALSE(watch.expired()) << "the mixer's release must not free the asset";

    publish_snapshot(audio, p);  // no change: only the retired snapshots are collected
    EXPECT_EQ(audio.engine->retired_snapshots.size(), 0u);
    EXPECT_TRUE(watch.expired());
}
