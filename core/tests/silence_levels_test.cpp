// The silence preview from cached window levels equals Project::preview_silence
// exactly, over random projects and settings, and notices edits.
#include "quillet/core/silence_levels.hpp"

#include <gtest/gtest.h>

#include <random>

#include "quillet/core/project.hpp"
#include "selection_fixtures.hpp"

namespace quillet::core {
namespace {

using test::add_named_track;
using test::clip_of;
using test::stereo_asset;

// Tone with pauses of random length, the last window possibly partial.
std::vector<float> speech_like(std::mt19937& rng, std::uint32_t rate, std::size_t frames) {
    // Sound and pause segments of 0.05 to 1.5 s alternate. Pauses play at 1% of a random level,
    // and the last segment is cut to the frames that remain. The sine advances 0.05 radians per
    // frame at any rate.
    std::vector<float> v(frames, 0.0f);
    std::uniform_real_distribution<double> seconds(0.05, 1.5);
    std::uniform_real_distribution<float> level(0.0005f, 0.6f);
    std::size_t at = 0;
    bool sound = true;
    while (at < frames) {
        const auto n = std::min(frames - at, static_cast<std::size_t>(seconds(rng) * rate));
        const float a = sound ? level(rng) : level(rng) * 0.01f;
        for (std::size_t i = 0; i < n; ++i)
            v[at + i] = a * static_cast<float>(std::sin(0.05 * static_cast<double>(at + i)));
        at += n;
        sound = !sound;
    }
    return v;
}

TEST(SilenceLevels, CachedReportEqualsTheFullPreview) {
    std::mt19937 rng(20260);
    for (int round = 0; round < 12; ++round) {
        // Every third round runs at 8000 Hz, and the track count cycles through 1 to 3.
        const std::uint32_t rate = round % 3 == 0 ? 8000 : 48000;
        Project p(rate);
        const int tracks = 1 + round % 3;
        std::vector<std::uint64_t> ids;
        for (int t = 0; t < tracks; ++t) {
            // 123 extra frames per step keep the lengths off whole seconds, so the last window can
            // be partial. Clip starts are a third of a second apart.
            const std::size_t frames = rate * 6 + 123 * static_cast<std::size_t>(t + round);
            Clip c = clip_of(stereo_asset(speech_like(rng, rate, frames), rate),
                             static_cast<std::uint64_t>(t) * rate / 3);
            c.muted = round % 4 == 1 && t == 0;
            ids.push_back(add_named_track(p, "T", {c}));
        }
        // Rounds vary the scope: a one-track selection of the last track, an all-track selection
        // from frame 100 to 4 s, or none.
        if (round % 5 == 2)
            p.selection = Selection{ids.back(), rate / 2, rate * 5 + 77};
        else if (round % 5 == 4)
            p.selection = Selection{std::nullopt, 100, rate * 4};
        const SilenceLevels levels = SilenceLevels::measure(p);
        ASSERT_TRUE(levels.fits(p));
        std::uniform_real_distribution<float> threshold(-120.0f, -15.0f);
        std::uniform_real_distribution<float> min_silence(0.0f, 3.0f);
        std::uniform_real_distribution<float> keep(-0.5f, 3.5f);
        for (int s = 0; s < 20; ++s) {
            // Thresholds, minimum silences and margins are random, negative margins included, and
            // the cached report must equal the full preview exactly.
            const SilenceSettings settings{threshold(rng), min_silence(rng), keep(rng)};
            ASSERT_EQ(levels.report(settings), p.preview_silence(settings))
                << "round " << round << " threshold " << settings.threshold_db << " min "
                << settings.min_silence_secs << " keep " << settings.keep_secs;
        }
        // An edit is seen: the levels no longer fit.
        p.push_undo();
        // An edit made through push_undo and mark_changed must make the cached levels stale;
        // levels measured afresh match again.
        p.tracks.edit(0).clips.front().gain_db = -60.0f;
        p.mark_changed();
        EXPECT_FALSE(levels.fits(p));
        const SilenceLevels again = SilenceLevels::measure(p);
        EXPECT_EQ(again.report({}), p.preview_silence({}));
    }
    // Nothing to analyse: all zeros, like the preview.
    Project empty(48000);
    EXPECT_EQ(SilenceLevels::measure(empty).report({}), SilenceReport{});
    EXPECT_EQ(empty.preview_silence({}), SilenceReport{});
}

}  // namespace
}  // namespace quillet::core
