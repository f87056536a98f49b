#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillet/dsp/compressor.hpp"
#include "quillet/dsp/level.hpp"
#include "quillet/testing/signals.hpp"

using quillet::dsp::Compressor;
using quillet::settings::CompressorConfig;

namespace {

CompressorConfig on(float threshold, float ratio, float knee, float makeup = 0.0f) {
    CompressorConfig c;
    c.enabled = true;
    c.threshold_db = threshold;
    c.ratio = ratio;
    c.knee_db = knee;
    c.makeup_gain_db = makeup;
    c.attack_ms = 1;
    c.release_ms = 5;
    return c;
}

// Drives a constant level long enough for the detector to settle, then
// returns the gain the last sample received (output / input) in dB.
double settled_gain_db(Compressor& comp, float level_db) {
    const float x = std::pow(10.0f, level_db / 20.0f);
    std::vector<float> l(48000, x), r(48000, -x);
    comp.process(l, r);
    EXPECT_NEAR(comp.envelope_db(), level_db, 1e-3);
    return 20.0 * std::log10(std::fabs(static_cast<double>(l.back()) / x));
}

}  // namespace

// The static curve: soft knee, hard knee, ratio and makeup.
TEST(Compressor, StaticCurve) {
    struct Case {
        float threshold, ratio, knee, makeup, level;
        double want_gr;  // the gain change of the curve, without makeup
    };
    const Case cases[] = {
        {-18, 4, 6, 0, -6, -9.0},                     // 12 dB over, full slope 0.75
        {-18, 4, 6, 0, -15, -0.75 * 3.0},             // exactly W/2 above: full slope
        {-18, 4, 6, 0, -21, 0.0},                     // exactly W/2 below: nothing
        {-18, 4, 6, 0, -18, -0.75 * 9.0 / 12.0},      // at T: (W/2)² / 2W × slope
        {-18, 4, 6, 0, -16.5, -0.75 * 20.25 / 12.0},  // inside the knee
        {-18, 4, 6, 0, -40, 0.0},
        {-20, 2, 0.01f, 0, -20, 0.0},  // hard knee: exactly at T
        {-20, 2, 0.0f, 0, -10, -5.0},
        {-20, 2, -3.0f, 0, -10, -5.0},  // negative knee is a hard knee
        {-20, 1, 6, 4, -3, 0.0},        // ratio 1: only makeup
        {-20, 0.5f, 6, 0, -3, 0.0},     // ratio below 1 acts as 1
        {-30, 1000, 0, 6, -10, -20.0 * 0.999},
    };
    for (const auto& c : cases) {
        Compressor comp(48000, on(c.threshold, c.ratio, c.knee, c.makeup));
        const double got = settled_gain_db(comp, c.level);
        EXPECT_NEAR(comp.gain_reduction_db(), c.want_gr, 2e-3) << c.level << " T " << c.threshold;
        EXPECT_NEAR(got, c.want_gr + c.makeup, 2e-3) << c.level << " T " << c.threshold;
    }
}

// The detector is a one-pole smoother in dB: after k samples of a step the
// envelope has moved by 1 - c^k of it, c = exp(-1 / (time × rate)).
TEST(Compressor, AttackAndReleaseFollowTheirTimeConstants) {
    struct Case {
        float attack_ms, release_ms, rate;
        double attack_s, release_s;  // effective times
    };
    const Case cases[] = {
        {10, 120, 48000, 0.010, 0.120},
        {0, 0, 44100, 0.0001, 0.001},  // limits: 0.1 ms and 1 ms
        {2, 50, 96000, 0.002, 0.050},
    };
    for (const auto& c : cases) {
        auto cfg = on(-30, 4, 6);
        cfg.attack_ms = c.attack_ms;
        cfg.release_ms = c.release_ms;
        Compressor comp(c.rate, cfg);
        // Steps between two levels; checks the envelope after k samples.
        const auto step = [&](float level_db, std::size_t frames, double time_s) {
            const double from = comp.envelope_db();
            std::vector<float> l(frames, std::pow(10.0f, level_db / 20.0f)), r = l;
            comp.process(l, r);
            const double coef = std::exp(-1.0 / (time_s * c.rate));
            EXPECT_NEAR(comp.envelope_db(),
                        level_db + (from - level_db) * std::pow(coef, double(frames)), 0.02)
                << time_s;
        };
        step(-60, 200000, c.attack_s);  // rising from -120 dB
        step(-6, static_cast<std::size_t>(c.attack_s * c.rate), c.attack_s);
        step(-6, 200000, c.attack_s);
        step(-60, static_cast<std::size_t>(c.release_s * c.rate), c.release_s);
    }
}

TEST(Compressor, DisabledSilencedAndReset) {
    const auto input = quillet::testing::white_noise(2048, 0.9f, 5);
    // Disabled: bit for bit, gain reduction 0 after every call.
    Compressor comp(48000, on(-40, 8, 0));
    auto l = input, r = input;
    comp.process(l, r);
    EXPECT_LT(comp.gain_reduction_db(), -1.0f);
    auto cfg = on(-40, 8, 0);
    cfg.enabled = false;
    comp.update(cfg, 48000);
    l = input;
    r = input;
    comp.process(l, r);
    EXPECT_EQ(l, input);
    EXPECT_EQ(comp.gain_reduction_db(), 0.0f);

    // Makeup at or below -120 dB silences.
    Compressor mute(48000, on(0, 1, 0, -120));
    l = input;
    r = input;
    mute.process(l, r);
    for (float v : l)
        ASSERT_EQ(v, 0.0f);

    // Reset: detector back to -120 dB, gain reduction 0, settings kept.
    Compressor c2(48000, on(-40, 8, 0));
    l = input;
    r = input;
    c2.process(l, r);
    c2.reset_signal_state();
    EXPECT_EQ(c2.envelope_db(), -120.0f);
    EXPECT_EQ(c2.gain_reduction_db(), 0.0f);
    EXPECT_TRUE(c2.config().enabled);
}

TEST(Compressor, RecoversFromNonFiniteInput) {
    for (float bad : {NAN, INFINITY}) {
        Compressor comp(48000, on(-20, 4, 6));
        auto l = quillet::testing::sine(48000, 440, 48000, 0.5), r = l;
        l[10] = bad;
        comp.process(l, r);
        EXPECT_TRUE(std::isfinite(comp.envelope_db()));
        // Half a second later the detector has settled back on the sine.
        Compressor ref(48000, on(-20, 4, 6));
        auto rl = quillet::testing::sine(48000, 440, 48000, 0.5), rr = rl;
        ref.process(rl, rr);
        EXPECT_NEAR(comp.gain_reduction_db(), ref.gain_reduction_db(), 1e-3);
        EXPECT_NEAR(l.back(), rl.back(), 1e-5);
    }
}
