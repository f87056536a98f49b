/*
 * Checks the peak summary of interleaved float samples. For each channel, level 0 holds min, max
 * and rms over 64-frame entries, and each of four levels above merges four entries of the level
 * below. A plain reference built here is compared with build_peak_pyramid over lengths that fall
 * around entry edges. The block-fed PeakPyramidBuilder must match the whole-file build exactly.
 * Further tests pin entry counts, the short last entry, empty input, non-finite samples and the
 * separation of channels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "quillet/core/peak_pyramid.hpp"
#include "quillet/testing/signals.hpp"

using namespace quillet::core;

namespace {

// Straightforward reference: level 0 from the raw samples, every upper level from
// the level below it (rms as the root of the mean of the squared child rms).
PeakPyramid reference_pyramid(const std::vector<float>& samples, unsigned channels) {
    PeakPyramid p;
    // Stays with no levels when there is not one whole frame, as with an empty vector or one
    // sample for two channels. A trailing partial frame is dropped by the division below.
    if (samples.size() < channels || samples.empty())
        return p;
    const std::size_t frames = samples.size() / channels;
    PeakLevel l0;
    l0.frames_per_entry = 64;
    l0.entries.resize(channels);
    for (unsigned c = 0; c < channels; ++c) {
        for (std::size_t first = 0; first < frames; first += 64) {
            // The last entry may be short: with 100 frames the second entry covers 36 frames, and
            // its rms divides by 36.
            const std::size_t n = std::min<std::size_t>(64, frames - first);
            // NaN is kept out of min and max. Infinity gets in, so an entry whose extreme is
            // infinite is stored as 0 below. Only finite samples add to the squares, yet n still
            // counts every frame.
            double lo = INFINITY, hi = -INFINITY, sq = 0;
            for (std::size_t f = first; f < first + n; ++f) {
                const float x = samples[f * channels + c];
                if (!std::isnan(x)) {
                    lo = std::min<double>(lo, x);
                    hi = std::max<double>(hi, x);
                }
                if (std::isfinite(x))
                    sq += double(x) * x;
            }
            l0.entries[c].push_back({std::isfinite(lo) ? float(lo) : 0.f,
                                     std::isfinite(hi) ? float(hi) : 0.f,
                                     float(std::sqrt(sq / double(n)))});
        }
    }
    p.levels.push_back(l0);
    // Levels 1 to 4 span 256, 1024, 4096 and 16384 frames per entry, so 65536 frames give 1024,
    // 256, 64, 16 and 4 entries.
    for (int l = 1; l < 5; ++l) {
        const PeakLevel& prev = p.levels.back();
        PeakLevel next;
        next.frames_per_entry = prev.frames_per_entry * 4;
        next.entries.resize(channels);
        for (unsigned c = 0; c < channels; ++c) {
            const auto& pe = prev.entries[c];
            for (std::size_t k = 0; k < pe.size(); k += 4) {
                // Child values are already finite, so no checks are needed here. The squared child
                // rms is averaged over the children actually present, so a final group of one to
                // three is not diluted.
                const std::size_t n = std::min<std::size_t>(4, pe.size() - k);
                double lo = INFINITY, hi = -INFINITY, sq = 0;
                for (std::size_t i = k; i < k + n; ++i) {
                    lo = std::min<double>(lo, pe[i].min);
                    hi = std::max<double>(hi, pe[i].max);
                    sq += double(pe[i].rms) * pe[i].rms;
                }
                next.entries[c].push_back({float(lo), float(hi), float(std::sqrt(sq / double(n)))});
            }
        }
        p.levels.push_back(next);
    }
    return p;
}

void expect_same(const PeakPyramid& got, const PeakPyramid& want) {
    ASSERT_EQ(got.levels.size(), want.levels.size());
    for (std::size_t l = 0; l < want.levels.size(); ++l) {
        const auto& g = got.levels[l];
        const auto& w = want.levels[l];
        ASSERT_EQ(g.frames_per_entry, w.frames_per_entry);
        ASSERT_EQ(g.entries.size(), w.entries.size());
        for (std::size_t c = 0; c < w.entries.size(); ++c) {
            ASSERT_EQ(g.entries[c].size(), w.entries[c].size()) << "level " << l;
            for (std::size_t i = 0; i < w.entries[c].size(); ++i) {
                const auto& a = g.entries[c][i];
                const auto& b = w.entries[c][i];
                ASSERT_EQ(a.min, b.min) << l << "/" << c << "/" << i;
                ASSERT_EQ(a.max, b.max) << l << "/" << c << "/" << i;
                // rms is compared within a relative 1e-6 to allow for rounding. The 1e-30 floor
                // keeps the tolerance above zero when the expected rms is 0.
                ASSERT_NEAR(a.rms, b.rms, 1e-6 * std::max(1e-30f, b.rms))
                    << l << "/" << c << "/" << i;
            }
        }
    }
}

}  // namespace

TEST(PeakPyramid, MatchesReferenceForAwkwardLengths) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.f, 1.f);
    // The lengths sit on either side of one entry (64), of one top-level entry (16384) and of four
    // of them (65536), and include empty and single-frame input.
    const std::size_t lengths[] = {
        0, 1, 63, 64, 65, 100, 1000, 16384, 16385, 65536, 65537, 16384 * 4 + 1, 300001};
    for (unsigned channels : {1u, 2u, 3u}) {
        for (std::size_t frames : lengths) {
            std::vector<float> s(frames * channels);
            for (auto& x : s)
                x = dist(rng);
            SCOPED_TRACE(testing::Message() << channels << " ch, " << frames << " frames");
            expect_same(build_peak_pyramid(s, channels), reference_pyramid(s, channels));
        }
    }
}

// A producer that hands its samples over block by block (the import) gets the
// very pyramid the asset constructor builds from the whole file.
TEST(PeakPyramid, BuilderGivesTheSamePyramidBlockByBlock) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.f, 1.f);
    const std::size_t lengths[] = {0, 1, 63, 64, 100, 16383, 16384, 16385, 3 * 65536 + 17};
    const std::size_t blocks[] = {1, 7, 4096, 16384, 20000, 1'000'000};
    for (unsigned channels : {1u, 2u, 3u}) {
        for (std::size_t frames : lengths) {
            std::vector<float> s(frames * channels);
            for (auto& x : s)
                x = dist(rng);
            // A NaN at frame 70 and an infinity at frame 90 of channel 0 check that the builder
            // handles non-finite samples as the whole build does.
            if (frames > 100) {
                s[70 * channels] = std::numeric_limits<float>::quiet_NaN();
                s[90 * channels] = std::numeric_limits<float>::infinity();
            }
            const PeakPyramid whole = build_peak_pyramid(s, channels);
            for (std::size_t block : blocks) {
                if (frames > 20000 && block == 1)
                    continue;  // one frame at a time only where it stays quick
                SCOPED_TRACE(testing::Message()
                             << channels << " ch, " << frames << " frames, blocks of " << block);
                PeakPyramidBuilder builder(channels);
                // The last block is cut to what remains, so block sizes that do not divide the
                // length, or that exceed it, still feed every frame once.
                for (std::size_t at = 0; at < frames; at += block) {
                    const std::size_t n = std::min(block, frames - at);
                    builder.add(std::span<const float>(s.data() + at * channels, n * channels));
                }
                const PeakPyramid streamed = std::move(builder).finish();
                ASSERT_EQ(streamed.levels.size(), whole.levels.size());
                for (std::size_t l = 0; l < whole.levels.size(); ++l) {
                    EXPECT_EQ(streamed.levels[l].frames_per_entry,
                              whole.levels[l].frames_per_entry);
                    // Entries are compared exactly, not within a tolerance: however the samples
                    // are split, the builder must reach the same floats.
                    EXPECT_EQ(streamed.levels[l].entries, whole.levels[l].entries) << l;
                }
            }
        }
    }
}

TEST(PeakPyramid, EntryCountsAndShortLastEntry) {
    const auto mono = quillet::testing::sine(100, 440, 48000);
    const auto p = build_peak_pyramid(mono, 1);
    ASSERT_EQ(p.levels.size(), 5u);
    EXPECT_EQ(p.levels[0].entries[0].size(), 2u);
    for (int l = 1; l < 5; ++l)
        EXPECT_EQ(p.levels[l].entries[0].size(), 1u);
    // The short second entry holds frames 64 to 99, so its rms divides by 36 and not by 64.
    double sq = 0;
    for (int i = 64; i < 100; ++i)
        sq += double(mono[i]) * mono[i];
    EXPECT_NEAR(p.levels[0].entries[0][1].rms, std::sqrt(sq / 36), 1e-6);

    const auto big = build_peak_pyramid(std::vector<float>(65536, 0.25f), 1);
    const std::size_t counts[] = {1024, 256, 64, 16, 4};
    for (int l = 0; l < 5; ++l)
        EXPECT_EQ(big.levels[l].entries[0].size(), counts[l]);

    EXPECT_TRUE(build_peak_pyramid({}, 1).levels.empty());
    EXPECT_TRUE(build_peak_pyramid(std::vector<float>{0.5f}, 2).levels.empty());
}

TEST(PeakPyramid, NonFiniteSamplesNeverPoisonSummaries) {
    std::vector<float> s(256, 0.5f);
    for (int i = 0; i < 64; ++i)
        s[i] = std::numeric_limits<float>::quiet_NaN();
    s[100] = std::numeric_limits<float>::infinity();
    s[200] = std::numeric_limits<float>::quiet_NaN();
    const auto p = build_peak_pyramid(s, 1);
    const auto& e = p.levels[0].entries[0];
    // Entry 0 covers frames 0 to 63, which are all NaN, so min, max and rms fall back to 0. Entry
    // 1 holds the infinity at frame 100.
    EXPECT_EQ(e[0].min, 0.0f);  // all NaN
    EXPECT_EQ(e[0].max, 0.0f);
    EXPECT_EQ(e[0].rms, 0.0f);
    EXPECT_EQ(e[1].max, 0.0f);  // infinite maximum stored as 0
    EXPECT_TRUE(std::isfinite(e[1].rms));
    EXPECT_NEAR(e[3].rms, 0.5f * std::sqrt(63.0f / 64.0f), 1e-6);  // NaN adds nothing, count stays
    for (const auto& level : p.levels) {
        for (const auto& x : level.entries[0]) {
            EXPECT_TRUE(std::isfinite(x.min) && std::isfinite(x.max) && std::isfinite(x.rms));
        }
    }
}

TEST(PeakPyramid, StereoChannelsAreSeparate) {
    std::vector<float> s(2 * 640);
    for (std::size_t i = 0; i < 640; ++i) {
        s[2 * i] = 0.25f;
        s[2 * i + 1] = -0.75f;
    }
    const auto p = build_peak_pyramid(s, 2);
    ASSERT_EQ(p.levels[0].entries.size(), 2u);
    // Entry 3 covers frames 192 to 255 of each channel, and the negative constant gives a positive
    // rms of 0.75.
    EXPECT_EQ(p.levels[0].entries[0][3], (PeakEntry{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(p.levels[0].entries[1][3], (PeakEntry{-0.75f, -0.75f, 0.75f}));
}
