#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "mixer_harness.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/mix_rules.hpp"
#include "quillet/dsp/loudness.hpp"
#include "quillet/dsp/true_peak_limiter.hpp"

using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

namespace {

constexpr std::uint32_t kRate = 48000;

core::AssetRef noise_asset(std::uint64_t frames, float amp = 0.3f) {
    return make_asset(frames, kRate,
                      [amp](std::uint64_t i, int c) { return fixture_noise(i, c, amp); });
}

core::AssetRef constant_asset(std::uint64_t frames, float value) {
    return make_asset(frames, kRate, [value](std::uint64_t, int) { return value; });
}

// What the clips of one plain track put at these timeline positions.
std::vector<float> clip_samples(const core::Track& track, std::uint64_t at, int channel) {
    float l = 0, r = 0;
    core::render_clips(track.clips, at, std::span<float>(&l, 1), std::span<float>(&r, 1));
    return {channel == 0 ? l : r};
}

float fade(std::size_t k) {
    return k < kFadeInFrames ? 1.0f - static_cast<float>(kFadeInFrames - k) / kFadeInFrames : 1.0f;
}

}  // namespace

// A plain track plays unchanged at equal rates: frames carry consecutive
// positions from the start frame and the current generation, and fade in over
// the first 64 frames, the first one silent.
TEST(MixerPass, PlaysAPlainTrackAtEqualRates) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(20000), 0, 20000)});
    MixerHarness h(p);
    h.play(1000);
    const auto frames = h.take(3000);
    ASSERT_EQ(frames.size(), 3000u);
    EXPECT_FALSE(h.mixer->has_resampler());
    EXPECT_EQ(frames[0].left, 0.0f);
    EXPECT_EQ(frames[0].right, 0.0f);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        ASSERT_EQ(frames[k].position, 1000 + k);
        ASSERT_EQ(frames[k].generation, 2u);
        const float l = clip_samples(p.tracks[0], 1000 + k, 0)[0] * fade(k);
        const float r = clip_samples(p.tracks[0], 1000 + k, 1)[0] * fade(k);
        ASSERT_FLOAT_EQ(frames[k].left, l) << k;
        ASSERT_FLOAT_EQ(frames[k].right, r) << k;
    }
}

// The loop region each pass chooses.
TEST(MixerPass, LoopRegionTable) {
    struct Case {
        bool loop_enabled;
        std::optional<core::FrameRange> play_range;
        std::optional<core::FrameRange> loop_range;
        std::uint64_t project_end;
        bool active;
        std::uint64_t start, end;
    };
    const Case cases[] = {
        {false, core::FrameRange{0, 100}, core::FrameRange{0, 50}, 1000, false, 0, 0},
        {true, core::FrameRange{10, 100}, core::FrameRange{0, 50}, 1000, true, 10, 100},
        {true, std::nullopt, core::FrameRange{20, 50}, 1000, true, 20, 50},
        {true, std::nullopt, core::FrameRange{50, 50}, 1000, true, 0, 1000},
        {true, std::nullopt, std::nullopt, 1000, true, 0, 1000},
        {true, std::nullopt, std::nullopt, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        MixSnapshot s;
        s.loop_enabled = c.loop_enabled;
        s.play_range = c.play_range;
        s.loop_range = c.loop_range;
        s.project_end = c.project_end;
        const LoopRegion loop = loop_region_of(s);
        EXPECT_EQ(loop.active, c.active);
        if (c.active) {
            EXPECT_EQ(loop.start, c.start);
            EXPECT_EQ(loop.end, c.end);
            EXPECT_EQ(loop.length, c.end - c.start);
        }
    }
}

// A loop shorter than a block wraps several times inside one block, for the
// clips and the positions of the ring frames alike; looping never ends play.
TEST(MixerPass, ShortLoopWrapsInsideABlock) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(4000), 0, 4000)});
    p.loop_enabled = true;
    p.loop_range = core::FrameRange{1000, 1100};
    p.mark_changed();
    MixerHarness h(p);
    h.play(1000);
    const auto frames = h.take(5000);
    ASSERT_EQ(frames.size(), 5000u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::uint64_t pos = 1000 + k % 100;
        ASSERT_EQ(frames[k].position, pos) << k;
        ASSERT_FLOAT_EQ(frames[k].left, clip_samples(p.tracks[0], pos, 0)[0] * fade(k)) << k;
    }
    EXPECT_EQ(h.shared->end_generation.load(), 0u);
}

// Seeking while playing: old frames are dropped, the new generation starts at
// the target, silent, fading in, and no reverb or delay tail from before the
// jump is heard.
TEST(MixerPass, SeekResetsTailsAndFadesIn) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(48000), 0, 4000)});
    // A silent clip keeps the project going past the jump targets.
    add_track(p, {make_clip(constant_asset(60000, 0.0f), 0, 60000)});
    auto& fx = p.tracks.edit(0).fx;
    fx.reverb.enabled = true;
    fx.reverb.mix = 0.6f;
    fx.delay.enabled = true;
    fx.delay.delay_ms = 50.0f;
    fx.delay.mix = 0.5f;
    p.mark_changed();
    MixerHarness h(p);
    h.play(0);
    // Played through, the clip's end rings on in the reverb and the echoes.
    const auto through = h.take(8000);
    ASSERT_EQ(through.size(), 8000u);
    float tail = 0.0f;
    for (std::size_t k = 4100; k < through.size(); ++k)
        tail += through[k].left * through[k].left;
    EXPECT_GT(tail, 0.0f);

    // Jumping to the clip's end, or into the silence after it, while playing:
    // the tails are gone.
    for (const std::uint64_t target : {4000u, 30000u}) {
        play_from(*h.shared, target);
        const auto after = h.take(6000);
        ASSERT_EQ(after.size(), 6000u);
        EXPECT_EQ(after[0].generation, h.shared->seek_generation.load());
        EXPECT_EQ(after[0].position, target);
        for (const RingFrame& f : after) {
            ASSERT_EQ(f.left, 0.0f) << f.position;
            ASSERT_EQ(f.right, 0.0f) << f.position;
        }
    }
}

// Frames of an old generation still in the ring are not fill: right after a
// seek the mixer renders again although the ring holds its target.
TEST(MixerPass, StaleFramesAreNotFill) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(48000), 0, 48000)});
    MixerHarness h(p);
    h.play(0);
    int passes = 0;
    while (h.mixer->playing_pass() == MixerState::PassOutcome::Pushed)
        ASSERT_LT(++passes, 1000);
    EXPECT_EQ(h.mixer->playing_pass(), MixerState::PassOutcome::Waiting);
    play_from(*h.shared, 10000);
    EXPECT_EQ(h.mixer->playing_pass(), MixerState::PassOutcome::Pushed);
    std::vector<RingFrame> current;
    h.drain(current);
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.front().position, 10000u);
}

// Who is heard: a soloed track silences every unsoloed one whatever its mute;
// a muted soloed track plays. Silent tracks keep their strips.
TEST(MixerPass, SoloAndMuteTable) {
    struct Case {
        bool muted[3];
        bool solo[3];
        float expected;
    };
    const Case cases[] = {
        {{false, false, false}, {false, false, false}, 0.07f},
        {{true, false, false}, {false, false, false}, 0.06f},
        {{false, false, false}, {false, true, false}, 0.02f},
        {{false, true, false}, {false, true, false}, 0.02f},
        {{false, false, true}, {true, false, true}, 0.05f},
        {{true, true, true}, {false, false, false}, 0.0f},
    };
    for (const Case& c : cases) {
        core::Project p;
        const float values[3] = {0.01f, 0.02f, 0.04f};
        for (int i = 0; i < 3; ++i) {
            add_track(p, {make_clip(constant_asset(4000, values[i]), 0, 4000)});
            p.tracks.edit(i).muted = c.muted[i];
            p.tracks.edit(i).solo = c.solo[i];
        }
        p.mark_changed();
        MixerHarness h(p);
        h.play(0);
        const auto frames = h.take(1000);
        ASSERT_EQ(frames.size(), 1000u);
        EXPECT_NEAR(frames[500].left, c.expected, 1e-6f) << c.expected;
        EXPECT_NEAR(frames[500].right, c.expected, 1e-6f) << c.expected;
        EXPECT_EQ(h.mixer->track_chain_count(), 3u);
    }
}

// Volume automation: interpolated in dB, silence at -60 dB, about 0.0011 at
// -59 dB, +20 dB acting as +12 dB; gain and pan by the balance law.
TEST(MixerPass, AutomationGainAndPanTable) {
    struct Case {
        std::vector<core::AutomationPoint> points;
        float gain_db;
        float pan;
        std::uint64_t at;
        float left, right;
    };
    const float v = 0.1f;
    const auto db = [](float d) { return std::pow(10.0f, d / 20.0f); };
    const std::vector<Case> cases = {
        {{{0, -6.0f}, {1000, 0.0f}}, 0, 0, 500, v * db(-3), v * db(-3)},
        {{{0, -6.0f}, {1000, 0.0f}}, 0, 0, 2000, v, v},
        {{{200, -6.0f}, {1000, 0.0f}}, 0, 0, 100, v * db(-6), v * db(-6)},
        {{{0, -60.0f}}, 0, 0, 500, 0, 0},
        {{{0, -59.0f}}, 0, 0, 500, v * db(-59), v * db(-59)},
        {{{0, 20.0f}}, 0, 0, 500, v * db(12), v * db(12)},
        {{}, -6.0f, 0, 500, v * db(-6), v * db(-6)},
        {{}, 0, 1.0f, 500, 0, v},
        {{}, 0, -1.0f, 500, v, 0},
        {{}, 0, 0.5f, 500, v * 0.70710677f, v},
        {{}, -130.0f, 0, 500, 0, 0},
    };
    for (const Case& c : cases) {
        core::Project p;
        add_track(p, {make_clip(constant_asset(4000, v), 0, 4000)});
        auto& t = p.tracks.edit(0);
        t.volume_automation = c.points;
        t.gain_db = c.gain_db;
        t.pan = c.pan;
        p.mark_changed();
        MixerHarness h(p);
        h.play(0);
        const auto frames = h.take(c.at + 1);
        ASSERT_EQ(frames.size(), c.at + 1);
        EXPECT_NEAR(frames[c.at].left, c.left, 2e-6f) << c.at << " pan " << c.pan;
        EXPECT_NEAR(frames[c.at].right, c.right, 2e-6f) << c.at << " pan " << c.pan;
    }
}

// The end of play: the mixer renders the range plus the chain's latency, marks
// the last frame and pushes nothing after it; `playing` stays set for the
// output callback to clear once that frame has been heard.
TEST(MixerPass, EndOfPlayTable) {
    struct Case {
        const char* name;
        std::optional<core::FrameRange> play_range;
        bool limiter;
        std::uint64_t from;
        std::uint64_t last_position;
        std::uint64_t rest_position;
    };
    dsp::TruePeakLimiter probe(48000.0f);
    settings::TruePeakLimiterConfig on;
    on.enabled = true;
    probe.update(on, 48000.0f);
    const std::uint64_t look = probe.latency_frames();
    ASSERT_GT(look, 0u);
    const Case cases[] = {
        {"play range", core::FrameRange{1000, 3000}, false, 1000, 2999, 3000},
        {"play range through the limiter", core::FrameRange{1000, 3000}, true, 1000, 2999 + look,
         3000},
        {"project end and its tail", std::nullopt, false, 0, 5000 + 8000 - 1, 5000},
        {"start past the end", core::FrameRange{1000, 3000}, false, 20000, 20000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::Project p;
        add_track(p, {make_clip(noise_asset(5000), 0, 5000)});
        p.play_range = c.play_range;
        p.master_fx.limiter.enabled = c.limiter;
        p.mark_changed();
        MixerHarness h(p);
        h.play(c.from);
        const auto frames = h.take_to_end();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().position, c.last_position);
        EXPECT_EQ(frames.size(), c.last_position - c.from + 1);
        EXPECT_EQ(h.shared->end_generation.load(), h.shared->seek_generation.load());
        EXPECT_EQ(h.shared->end_frame_position.load(), c.last_position);
        EXPECT_EQ(h.shared->end_position.load(), c.rest_position);
        EXPECT_TRUE(h.shared->playing.load());
        // Nothing more comes for this generation.
        EXPECT_EQ(h.mixer->playing_pass(), MixerState::PassOutcome::Waiting);
        std::vector<RingFrame> more;
        h.drain(more);
        EXPECT_TRUE(more.empty());
        if (!c.limiter && c.from < 3000) {
            // The range's last frame is heard as it is.
            EXPECT_FLOAT_EQ(frames.back().left, clip_samples(p.tracks[0], c.last_position, 0)[0]);
        }
    }

    // With no clip and no range, play never ends by itself.
    core::Project empty;
    MixerHarness h(empty);
    h.play(0);
    EXPECT_EQ(h.take(20000).size(), 20000u);
    EXPECT_EQ(h.shared->end_generation.load(), 0u);
}

// Conversion to the device rate: ring positions advance by the rate ratio;
// equal rates need no converter. At 96 kHz a pass delivers up to 1024 frames.
TEST(MixerPass, DeviceRateConversion) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(48000), 0, 48000)});
    {
        MixerHarness h(p, 44100);
        h.play(100);
        const auto frames = h.take(8000);
        ASSERT_EQ(frames.size(), 8000u);
        EXPECT_TRUE(h.mixer->has_resampler());
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const auto expected = static_cast<std::uint64_t>(100.0 + k * (48000.0 / 44100.0));
            ASSERT_NEAR(static_cast<double>(frames[k].position), static_cast<double>(expected),
                        1.0);
        }
    }
    {
        MixerHarness h(p, 96000);
        h.play(0);
        ASSERT_EQ(h.mixer->playing_pass(), MixerState::PassOutcome::Pushed);
        std::vector<RingFrame> first;
        h.drain(first);
        EXPECT_EQ(first.size(), 1024u);
        EXPECT_EQ(first[2].position, 1u);
    }
}

// Delay compensation: a track whose noise reducer adds 2048 frames delays the
// other audible track by as much, so both meet at the master aligned; muting
// the slow track brings the compensation back to 0 and drops the lines.
TEST(MixerPass, DelayCompensationTable) {
    auto impulse = [](std::uint64_t at, int channel) {
        return make_asset(20000, kRate, [at, channel](std::uint64_t i, int c) {
            return i == at && c == channel ? 0.5f : 0.0f;
        });
    };
    auto profile = std::make_shared<settings::NoiseProfile>();
    profile->fft_size = 2048;
    profile->sample_rate = kRate;
    profile->bin_floor.assign(1025, 1e-9f);

    struct Case {
        bool mute_slow;
        std::size_t left_peak;
        std::size_t right_peak;
        std::size_t lines;
        float latency_ms;
    };
    for (const Case c : {Case{false, 10000 + 2048, 10000 + 2048, 2, 2048.0f * 1000.0f / kRate},
                         Case{true, 0, 10000, 0, 0.0f}}) {
        core::Project p;
        p.noise_profile = profile;
        add_track(p, {make_clip(impulse(10000, 0), 0, 20000)});
        add_track(p, {make_clip(impulse(10000, 1), 0, 20000)});
        auto& slow = p.tracks.edit(0);
        slow.fx.noise_reduction.enabled = true;
        slow.fx.noise_reduction.reduction_db = 12.0f;
        slow.muted = c.mute_slow;
        p.mark_changed();
        MixerHarness h(p);
        h.play(0);
        const auto frames = h.take(16000);
        ASSERT_EQ(frames.size(), 16000u);
        std::vector<float> l, r;
        split(frames, l, r);
        const auto peak = [](const std::vector<float>& x) {
            return static_cast<std::size_t>(
                std::max_element(x.begin(), x.end(),
                                 [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                x.begin());
        };
        if (!c.mute_slow)
            EXPECT_EQ(peak(l), c.left_peak);
        else
            EXPECT_EQ(*std::max_element(l.begin(), l.end()), 0.0f);
        EXPECT_EQ(peak(r), c.right_peak);
        EXPECT_NEAR(r[c.right_peak], 0.5f, 1e-6f);
        EXPECT_EQ(h.mixer->pdc_line_count(), c.lines);
        EXPECT_NEAR(h.shared->latency_ms.load(), c.latency_ms, 1e-3f);
    }
}

// The published meters against the master output measured directly from what
// reached the ring: loudness, true peak, correlation, scope and spectrum; the
// gain reductions of the metered track's compressor and of the master limiter.
TEST(MixerPass, MetersFollowTheMasterOutput) {
    for (const float right_sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(right_sign);
        const float amp = 0.25f;
        core::Project p;
        auto tone = make_asset(4 * kRate, kRate, [&](std::uint64_t i, int c) {
            const float s =
                amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * 997.0 * i / kRate));
            return c == 0 ? s : right_sign * s;
        });
        add_track(p, {make_clip(tone, 0, 4 * kRate)});
        auto& t = p.tracks.edit(0);
        t.fx.compressor.enabled = true;
        t.fx.compressor.threshold_db = -30.0f;
        p.mark_changed();
        MixerHarness h(p);
        h.shared->meter_track_id.store(p.tracks[0].id);
        h.shared->spectrum_from_master.store(true);
        h.play(0);
        // Whole blocks only, so the last 512 frames are the last block measured;
        // 3.2 s for the loudness of the first case, 0.5 s for the correlation
        // of the second.
        const std::size_t blocks = right_sign > 0 ? 300 : 50;
        const auto frames = h.take(blocks * 512);
        ASSERT_EQ(frames.size(), blocks * 512);
        std::vector<float> l, r;
        split(frames, l, r);
        const std::size_t n = l.size();

        const auto recent = [&](std::size_t count, const std::vector<float>& x) {
            return std::vector<float>(x.end() - static_cast<std::ptrdiff_t>(count), x.end());
        };
        if (right_sign > 0) {
            const auto loud =
                dsp::analyze_loudness(recent(3 * kRate, l), recent(3 * kRate, r), kRate);
            EXPECT_NEAR(h.shared->short_term_lufs.load(), loud.integrated_lufs, 0.4f);
        }
        float peak = 0.0f;
        for (std::size_t i = 0; i < n; ++i)
            peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
        EXPECT_NEAR(h.shared->true_peak_max_dbtp.load(), 20.0f * std::log10(peak), 0.2f);

        double lr = 0, ll = 0, rr = 0;
        for (std::size_t i = n - kRate / 2; i < n; ++i) {
            lr += double(l[i]) * r[i];
            ll += double(l[i]) * l[i];
            rr += double(r[i]) * r[i];
        }
        EXPECT_NEAR(h.shared->correlation.load(), lr / std::sqrt(ll * rr), 0.02);

        for (std::size_t k = 0; k < kScopePointCount; ++k) {
            float sl = 0, sr = 0;
            unpack_scope_point(h.shared->scope_points[k].load(), sl, sr);
            const std::size_t f = n - 512 + k * 512 / kScopePointCount;
            EXPECT_NEAR(sl, l[f], 1.0f / 32767) << k;
            EXPECT_NEAR(sr, r[f], 1.0f / 32767) << k;
        }

        // The loudest band holds 997 Hz (the analyser hears the mono sum, which
        // inverted channels cancel).
        if (right_sign < 0)
            continue;
        std::size_t loudest = 0;
        for (std::size_t b = 1; b < kSpectrumBandCount; ++b)
            if (h.shared->spectrum_bands[b].load() > h.shared->spectrum_bands[loudest].load())
                loudest = b;
        const auto band = h.mixer->analyzer().bands()[loudest];
        const double bin = 997.0 * dsp::SpectrumAnalyzer::kFftSize / kRate;
        EXPECT_LE(static_cast<double>(band.lo), bin + 1);
        EXPECT_GE(static_cast<double>(band.hi), bin - 1);

        EXPECT_LT(h.shared->track_gr_db.load(), -1.0f);
        EXPECT_EQ(h.shared->limiter_gr_db.load(), 0.0f);
    }
}
