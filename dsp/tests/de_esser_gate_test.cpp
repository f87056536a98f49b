#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "quillet/dsp/de_esser.hpp"
#include "quillet/dsp/noise_gate.hpp"
#include "quillet/testing/signals.hpp"
#include "signal_measures.hpp"

using namespace quillet::dsp;
using namespace quillet::dsp::test;
using quillet::settings::DeEsserConfig;
using quillet::settings::NoiseGateConfig;
using quillet::testing::sine;

namespace {

DeEsserConfig deess(float freq, float threshold, float max_reduction) {
    DeEsserConfig c;
    c.enabled = true;
    c.freq_hz = freq;
    c.threshold_db = threshold;
    c.max_reduction_db = max_reduction;
    return c;
}

// The level of a steady 12 kHz tone after the de-esser with a 3 kHz split,
// relative to the input.
double settled_tone_gain_db(DeEsser& d) {
    const auto in = sine(48000, 12000, 48000, 0.5, 0.3);
    auto l = in, r = in;
    d.process(l, r);
    return db(tone_amplitude(std::span(l).subspan(24000, 24000), 12000, 48000) /
              tone_amplitude(std::span(in).subspan(24000, 24000), 12000, 48000));
}

}  // namespace

// Below the threshold the crossover's two bands sum to an all-pass: flat in
// magnitude but not the input sample for sample.
TEST(DeEsser, BelowThresholdIsAnAllPass) {
    DeEsser d;
    d.update(deess(6500, 0, 9), 48000);
    std::vector<float> l(1 << 14, 0.0f), r(1 << 14, 0.0f);
    l[0] = r[0] = 1e-3f;  // -60 dBFS: far below the threshold
    d.process(l, r);
    for (double f : {50.0, 1000.0, 5000.0, 6500.0, 8000.0, 15000.0, 22000.0}) {
        std::complex<double> acc = 0;
        for (std::size_t n = 0; n < l.size(); ++n) {
            acc += static_cast<double>(l[n]) *
                   std::polar(1.0, -2.0 * std::numbers::pi * f * n / 48000.0);
        }
        EXPECT_NEAR(db(std::abs(acc) / 1e-3), 0.0, 0.01) << f;
    }
    EXPECT_NE(l[0], 1e-3f);
    EXPECT_NE(l[1], 0.0f);
}

// 4:1 above the threshold, capped at the maximum reduction (24 dB at most).
// The detector does not depend on the threshold, so a first run finds the
// settled level and the others set their thresholds relative to it.
TEST(DeEsser, ReducesTheHighBandByTheRule) {
    DeEsser probe;
    probe.update(deess(3000, 0, 9), 48000);
    settled_tone_gain_db(probe);
    const float level = probe.envelope_db();
    // A peak detector on a tone of four samples a period: between the true
    // peak and 3 dB below it.
    ASSERT_NEAR(level, 20 * std::log10(0.5) - 1.5, 1.5);

    struct Case {
        float over, max_reduction;
        double want_db;
    };
    const Case cases[] = {
        {8, 9, -6}, {-2, 9, 0}, {20, 9, -9}, {60, 30, -24}, {12, 24, -9}, {4, 2, -2},
    };
    // The two Linkwitz-Riley bands are in phase at every frequency, with
    // magnitudes 1/(1+W⁴) and W⁴/(1+W⁴) (W the pre-warped frequency ratio),
    // so the tone comes out at (1 + g·W⁴)/(1 + W⁴) for a high-band gain g.
    const double w =
        std::tan(std::numbers::pi * 12000 / 48000) / std::tan(std::numbers::pi * 3000 / 48000);
    const double w4 = w * w * w * w;
    for (const auto& c : cases) {
        DeEsser d;
        d.update(deess(3000, level - c.over, c.max_reduction), 48000);
        const double g = std::pow(10.0, c.want_db / 20.0);
        EXPECT_NEAR(settled_tone_gain_db(d), db((1.0 + g * w4) / (1.0 + w4)), 0.03)
            << c.over << " over, max " << c.max_reduction;
    }
}

TEST(DeEsser, LeavesALowToneAlone) {
    DeEsser d;
    d.update(deess(6500, -40, 12), 48000);
    const auto in = sine(48000, 200, 48000, 0.9);
    auto l = in, r = in;
    d.process(l, r);
    EXPECT_LT(d.envelope_db(), -60.0f);
    EXPECT_NEAR(db(tone_amplitude(std::span(l).subspan(24000, 24000), 200, 48000) /
                   tone_amplitude(std::span(in).subspan(24000, 24000), 200, 48000)),
                0.0, 0.01);
}

TEST(DeEsser, SplitFrequencyLimits) {
    const auto same_sections = [](float freq_a, float freq_b, float rate) {
        DeEsser a, b;
        a.update(deess(freq_a, -24, 9), rate);
        b.update(deess(freq_b, -24, 9), rate);
        for (std::size_t k = 0; k < 2; ++k) {
            if (a.low_sections()[k].b0 != b.low_sections()[k].b0 ||
                a.low_sections()[k].a1 != b.low_sections()[k].a1 ||
                a.high_sections()[k].b1 != b.high_sections()[k].b1) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(same_sections(2000, 3000, 48000));
    EXPECT_TRUE(same_sections(16000, 12000, 48000));
    EXPECT_TRUE(same_sections(6500, 3960, 8000));  // 0.495 × rate
    EXPECT_FALSE(same_sections(6500, 7000, 48000));
    DeEsser d;
    d.update(deess(6500, -24, 9), 48000);
    for (const auto& s : d.low_sections())
        EXPECT_TRUE(s.enabled);
    for (const auto& s : d.high_sections())
        EXPECT_TRUE(s.enabled);
}

TEST(NoiseGate, CoefficientsAndLimits) {
    NoiseGate def(48000);
    EXPECT_NEAR(def.range_gain(), 0.0158489f, 1e-6f);
    EXPECT_EQ(def.hold_samples(), 4320u);
    EXPECT_NEAR(def.attack_coef(), std::exp(-1.0 / (0.004 * 48000)), 1e-7);
    EXPECT_NEAR(def.release_coef(), std::exp(-1.0 / (0.160 * 48000)), 1e-7);
    EXPECT_EQ(def.envelope_db(), -120.0f);
    EXPECT_EQ(def.gain(), 1.0f);
    EXPECT_FALSE(def.is_open());

    struct Case {
        NoiseGateConfig config;
        double attack_s, release_s;
        std::uint64_t hold;
        float range_gain;
    };
    const auto cfg = [](float attack, float hold, float release, float range) {
        NoiseGateConfig c;
        c.enabled = true;
        c.attack_ms = attack;
        c.hold_ms = hold;
        c.release_ms = release;
        c.range_db = range;
        return c;
    };
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {cfg(0.1f, 10, 0.5f, 0), 0.0002, 0.001, 480, 1.0f},
        {cfg(-5, -5, -5, -100), 0.0002, 0.001, 0, 1e-4f},
        {cfg(NAN, NAN, NAN, NAN), 0.0002, 0.001, 0, 1e-4f},
        {cfg(4, INFINITY, 160, 5), 0.004, 0.16, kMax, 1.0f},
        {cfg(4, 1e30f, 160, -36), 0.004, 0.16, kMax, 0.0158489f},
        {cfg(4, 0.0104f, 160, -36), 0.004, 0.16, 0, 0.0158489f},  // 0.4992 samples
        {cfg(4, 0.0105f, 160, -36), 0.004, 0.16, 1, 0.0158489f},  // 0.504 samples
    };
    for (const auto& c : cases) {
        NoiseGate g(48000, c.config);
        EXPECT_NEAR(g.attack_coef(), std::exp(-1.0 / (c.attack_s * 48000)), 1e-6);
        EXPECT_NEAR(g.release_coef(), std::exp(-1.0 / (c.release_s * 48000)), 1e-6);
        EXPECT_EQ(g.hold_samples(), c.hold) << c.config.hold_ms;
        EXPECT_NEAR(g.range_gain(), c.range_gain, 1e-6f);
    }
}

// Open above the threshold, held open within 3 dB below it, then open for
// the hold time once the level falls further, then closing.
TEST(NoiseGate, HysteresisHoldAndClose) {
    NoiseGateConfig c;
    c.enabled = true;
    c.threshold_db = -40;
    c.attack_ms = 0.2f;
    c.release_ms = 1;
    c.hold_ms = 20;  // 960 samples
    NoiseGate g(48000, c);
    const auto feed = [&](float level_db, std::size_t frames) {
        std::vector<float> l(frames, std::pow(10.0f, level_db / 20.0f)), r = l;
        const auto x = l[0];
        g.process(l, r);
        std::vector<float> gains(frames);
        for (std::size_t i = 0; i < frames; ++i)
            gains[i] = l[i] / x;
        return gains;
    };
    auto gains = feed(-60, 2000);
    EXPECT_FALSE(g.is_open());
    EXPECT_NEAR(gains.back(), g.range_gain(), 1e-4f);
    gains = feed(-20, 2000);
    EXPECT_TRUE(g.is_open());
    EXPECT_NEAR(gains.back(), 1.0f, 1e-5f);
    // -41.5 dB: below the threshold, within the hysteresis: stays open.
    gains = feed(-41.5f, 20000);
    EXPECT_TRUE(g.is_open());
    EXPECT_EQ(g.hold_counter(), g.hold_samples());
    EXPECT_NEAR(gains.back(), 1.0f, 1e-5f);

    // Then -60 dB. The detector falls by c = 0.992 a sample; find the sample
    // where it drops below -43 dB, then expect hold_samples of open gain and
    // closing afterwards.
    double env = g.envelope_db();
    const double level = 20.0 * std::log10(static_cast<double>(std::pow(10.0f, -60.0f / 20.0f)));
    std::size_t below = 0;
    while (env >= -43.0) {
        env = env * 0.992 + level * 0.008;
        ++below;
    }
    gains = feed(-60, below + 960 + 400);
    // The first sample below -43 dB takes the first of the 960 held samples.
    const std::size_t last_open = below - 1 + 959;
    EXPECT_NEAR(gains[last_open - 100], 1.0f, 1e-5f);
    EXPECT_NEAR(gains[last_open], 1.0f, 1e-5f);
    const float rc = g.release_coef();  // 1 ms
    EXPECT_NEAR(gains[last_open + 1], rc + g.range_gain() * (1.0f - rc), 1e-5f);
    EXPECT_LT(gains.back(), 0.02f);
    EXPECT_FALSE(g.is_open());
}

TEST(NoiseGate, ClosedGateCasesAndReset) {
    // Range 0 dB: closed gain 1, the audio passes bit for bit.
    NoiseGateConfig c;
    c.enabled = true;
    c.range_db = 0;
    NoiseGate open_range(48000, c);
    const auto in = quillet::testing::white_noise(5000, 0.01f, 3);
    auto l = in, r = in;
    open_range.process(l, r);
    EXPECT_EQ(l, in);

    // Silence keeps a gate closed for any threshold above -120 dB.
    c.range_db = -36;
    c.threshold_db = -119.9f;
    c.release_ms = 1;
    NoiseGate silent(48000, c);
    std::vector<float> zl(20000, 0.0f), zr = zl;
    silent.process(zl, zr);
    EXPECT_FALSE(silent.is_open());
    EXPECT_NEAR(silent.gain(), silent.range_gain(), 1e-5f);

    // Reset: closed, detector at -120 dB, gain at the closed gain while
    // enabled and at 1 while disabled; settings stay.
    c.threshold_db = -50;
    c.release_ms = 160;
    NoiseGate g(48000, c);
    auto loud = sine(4000, 300, 48000, 0.5), loud_r = loud;
    g.process(loud, loud_r);
    ASSERT_TRUE(g.is_open());
    g.reset_signal_state();
    EXPECT_FALSE(g.is_open());
    EXPECT_EQ(g.envelope_db(), -120.0f);
    EXPECT_EQ(g.hold_counter(), 0u);
    EXPECT_EQ(g.gain(), g.range_gain());
    c.enabled = false;
    g.update(c, 48000);
    g.reset_signal_state();
    EXPECT_EQ(g.gain(), 1.0f);
    EXPECT_EQ(g.config().threshold_db, -50.0f);
}
