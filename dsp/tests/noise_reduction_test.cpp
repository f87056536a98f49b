#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillet/dsp/noise_reduction.hpp"
#include "quillet/testing/signals.hpp"
#include "signal_measures.hpp"

using namespace quillet::dsp;
using namespace quillet::dsp::test;
using quillet::settings::NoiseReductionConfig;
using quillet::testing::sine;
using quillet::testing::white_noise;

namespace {

NoiseReductionConfig on(float reduction_db = 12.0f) {
    NoiseReductionConfig c;
    c.enabled = true;
    c.reduction_db = reduction_db;
    return c;
}

// Runs a stereo signal through in 512-frame blocks, as the mixer does.
void run(NoiseReducer& nr, std::vector<float>& l, std::vector<float>& r, std::size_t block = 512) {
    for (std::size_t pos = 0; pos < l.size(); pos += block) {
        const std::size_t m = std::min(block, l.size() - pos);
        nr.process(std::span(l).subspan(pos, m), std::span(r).subspan(pos, m));
    }
}

}  // namespace

TEST(NoiseReducer, TransformSize) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 256},   {1, 256},     {100, 256},
                                                         {256, 256}, {2048, 2048}, {3000, 4096}};
    for (auto [request, n] : cases) {
        NoiseReducer nr(request);
        EXPECT_EQ(nr.fft_size(), n) << request;
        EXPECT_EQ(nr.hop_size(), n / 4) << request;
    }
}

TEST(NoiseReducer, InactiveLeavesAudioAlone) {
    struct Case {
        const char* name;
        NoiseReductionConfig config;
        quillet::settings::SharedNoiseProfile profile;
    };
    auto wrong_bins = std::make_shared<quillet::settings::NoiseProfile>(*flat_profile(2048, 1.0f));
    wrong_bins->bin_floor.pop_back();
    NoiseReductionConfig off = on();
    off.enabled = false;
    const Case cases[] = {
        {"disabled", off, flat_profile(2048, 1.0f)},
        {"reduction 0.05 dB", on(0.05f), flat_profile(2048, 1.0f)},
        {"no profile", on(), nullptr},
        {"other transform size", on(), flat_profile(1024, 1.0f)},
        {"other bin count", on(), wrong_bins},
    };
    const auto input = white_noise(5000, 0.5f, 4);
    for (const auto& c : cases) {
        NoiseReducer nr(2048);
        nr.update(c.config);
        nr.set_profile(c.profile);
        EXPECT_FALSE(nr.active()) << c.name;
        EXPECT_EQ(nr.latency_frames(), 0u) << c.name;
        auto l = input, r = input;
        run(nr, l, r);
        EXPECT_EQ(l, input) << c.name;
        EXPECT_EQ(r, input) << c.name;
    }
}

// With a floor of 0 every bin of a noise signal passes with gain 1: the
// output is the input delayed by exactly N frames, the first N frames silent.
// An impulse shows the same delay.
TEST(NoiseReducer, UnityGainsDelayByExactlyTheLatency) {
    for (std::size_t n : {256u, 2048u}) {
        NoiseReducer nr(n);
        nr.update(on());
        nr.set_profile(flat_profile(n, 0.0f));
        ASSERT_EQ(nr.latency_frames(), n);
        const auto in_l = white_noise(6 * n, 0.5f, 1), in_r = white_noise(6 * n, 0.5f, 2);
        auto l = in_l, r = in_r;
        run(nr, l, r, 300);  // block size unrelated to the hop
        // Silent up to the rounding of transforms over a zeroed history.
        for (std::size_t t = 0; t < n; ++t)
            ASSERT_NEAR(l[t], 0.0f, 1e-6f) << t;
        for (std::size_t t = n; t < l.size(); ++t) {
            ASSERT_NEAR(l[t], in_l[t - n], 2e-6f) << t;
            ASSERT_NEAR(r[t], in_r[t - n], 2e-6f) << t;
        }
    }
    NoiseReducer nr(2048);
    nr.update(on());
    nr.set_profile(flat_profile(2048, 0.0f));
    auto l = white_noise(12000, 1e-3f, 3), r = l;
    l[3000] = r[3000] = 1.0f;
    run(nr, l, r);
    const auto peak = std::max_element(
        l.begin(), l.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - l.begin(), 3000 + static_cast<long>(nr.latency_frames()));
}

// Stationary noise learned as the profile drops by about the reduction, while
// a tone well above the noise keeps its level.
TEST(NoiseReducer, ReducesLearnedNoiseAndKeepsATone) {
    const double rate = 48000;
    // Dual-mono noise, as from a mono microphone on a stereo track.
    // Noise about -41 dBFS RMS; the tone below sits about 32 dB above it.
    const float noise_amp = 0.02f;
    const double tone_hz = 1000.0;
    const auto learn = white_noise(5 * 48000, noise_amp, 11);
    auto nr_profile = learn_noise_profile(learn, learn);

    const auto noise = white_noise(6 * 48000, noise_amp, 12);  // same process, other samples
    NoiseReducer nr(2048);
    nr.update(on(12.0f));
    nr.set_profile(nr_profile);
    auto l = noise, r = noise;
    run(nr, l, r);
    const std::size_t settle = 48000;  // past the latency and the gains' settling
    const double drop = db(rms(std::span(noise).subspan(settle, 4 * 48000)) /
                           rms(std::span(l).subspan(settle + 2048, 4 * 48000)));
    EXPECT_GE(drop, 11.3);
    EXPECT_LE(drop, 12.2);

    // A 1 kHz tone at -6 dBFS: measured over whole periods, after
    // the latency, against the tone that went in.
    const auto tone = sine(noise.size(), tone_hz, rate, 0.5);
    NoiseReducer nr2(2048);
    nr2.update(on(12.0f));
    nr2.set_profile(nr_profile);
    l = noise;
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] += tone[i];
    r = l;
    run(nr2, l, r);
    const double kept =
        db(tone_amplitude(std::span(l).subspan(settle + 2048, 4 * 48000), tone_hz, rate) /
           tone_amplitude(std::span(tone).subspan(settle, 4 * 48000), tone_hz, rate));
    EXPECT_NEAR(kept, 0.0, 0.3);
}

// A floor far above the signal gives every bin the floor gain: the output is
// the delayed input scaled by the floor, 10^(-reduction/20) with the
// reduction clamped to 48 dB. Sensitivity and smoothing do not matter then.
TEST(NoiseReducer, FloorGainFollowsTheReduction) {
    struct Case {
        float reduction_db, sensitivity;
        std::uint64_t smoothing;
        double want_db;
    };
    const Case cases[] = {{6, 2, 2, -6}, {24, 0.1f, 0, -24}, {48, 20, 6, -48}, {60, 8, 100, -48}};
    for (const auto& c : cases) {
        NoiseReducer nr(2048);
        auto cfg = on(c.reduction_db);
        cfg.sensitivity = c.sensitivity;
        cfg.freq_smoothing_bins = c.smoothing;
        nr.update(cfg);
        nr.set_profile(flat_profile(2048, 1e6f));
        const auto in = white_noise(48000, 0.5f, 5);
        auto l = in, r = in;
        run(nr, l, r);
        // The gains close by 72 % a frame from 1; after 40 frames they sit at
        // the floor.
        const double got = db(rms(std::span(l).subspan(30000, 16000)) /
                              rms(std::span(in).subspan(30000 - 2048, 16000)));
        EXPECT_NEAR(got, c.want_db, 0.05) << c.reduction_db;
    }
}

// Both channels get the gain the louder one decides: a right channel that is
// a scaled copy of the left stays exactly that copy.
TEST(NoiseReducer, OneGainPerBinForBothChannels) {
    const auto learn = white_noise(48000, 0.05f, 21);
    NoiseReducer nr(2048);
    nr.update(on(18.0f));
    nr.set_profile(learn_noise_profile(learn, learn));
    auto l = white_noise(48000, 0.05f, 22);
    const auto tone = sine(l.size(), 3000, 48000, 0.2);
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] += tone[i];
    std::vector<float> r(l.size());
    for (std::size_t i = 0; i < l.size(); ++i)
        r[i] = 0.25f * l[i];
    run(nr, l, r);
    for (std::size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR(r[i], 0.25f * l[i], 1e-6f) << i;
}

// A non-finite input sample enters as silence: the output equals that of the
// same input with a 0 there, so nothing lingers once it has passed.
TEST(NoiseReducer, NonFiniteInputDoesNotLinger) {
    const auto learn = white_noise(48000, 0.05f, 31);
    const auto profile = learn_noise_profile(learn, learn);
    for (float bad : {NAN, INFINITY}) {
        auto l = white_noise(30000, 0.05f, 32), r = l;
        auto ref_l = l, ref_r = r;
        l[5000] = bad;
        r[5001] = -bad;
        ref_l[5000] = 0.0f;
        ref_r[5001] = 0.0f;
        NoiseReducer a(2048), b(2048);
        for (auto* nr : {&a, &b}) {
            nr->update(on());
            nr->set_profile(profile);
        }
        run(a, l, r);
        run(b, ref_l, ref_r);
        EXPECT_EQ(l, ref_l);
        EXPECT_EQ(r, ref_r);
    }
}

TEST(NoiseReducer, ResetStartsOverLikeANewReducer) {
    const auto learn = white_noise(48000, 0.05f, 41);
    const auto profile = learn_noise_profile(learn, learn);
    NoiseReducer used(2048), fresh(2048);
    for (auto* nr : {&used, &fresh}) {
        nr->update(on());
        nr->set_profile(profile);
    }
    auto l = white_noise(10000, 0.3f, 42), r = l;
    run(used, l, r);
    used.reset_signal_state();
    const auto in = white_noise(10000, 0.3f, 43);
    auto ul = in, ur = in, fl = in, fr = in;
    run(used, ul, ur);
    run(fresh, fl, fr);
    EXPECT_EQ(ul, fl);
    EXPECT_EQ(ur, fr);
}
