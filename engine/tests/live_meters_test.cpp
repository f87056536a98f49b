#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "live_meters.hpp"

using quillet::dsp::SpectrumAnalyzer;
using quillet::engine::EngineShared;
using quillet::engine::KWeightingStage;
using quillet::engine::LiveMeters;
using quillet::engine::MeterReadings;

namespace {

constexpr std::size_t kBlock = 512;

// Feeds `seconds` of a sine (peak `amplitude` on each channel that is on) in
// 512-frame blocks, the way the mixer does.
void feed_sine(LiveMeters& m, float rate, double freq, float amplitude, double seconds,
               bool left_on = true, bool right_on = true, std::uint64_t* phase = nullptr) {
    std::uint64_t start = phase ? *phase : 0;
    const auto total = static_cast<std::size_t>(seconds * rate);
    std::vector<float> l(kBlock), r(kBlock);
    for (std::size_t done = 0; done < total; done += kBlock) {
        for (std::size_t i = 0; i < kBlock; ++i) {
            const double t = static_cast<double>(start + done + i) / rate;
            const auto s =
                static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * t));
            l[i] = left_on ? s : 0.0f;
            r[i] = right_on ? s : 0.0f;
        }
        m.measure(l, r);
    }
    if (phase)
        *phase = start + total;
}

// One block of four whole cycles of a slow sine whose samples reach `peak`, so
// its true peak is its sample peak.
void feed_peak_block(LiveMeters& m, float peak) {
    std::vector<float> l(kBlock), r(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i)
        l[i] = r[i] =
            peak * std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 128.0f);
    m.measure(l, r);
}

void feed_constant(LiveMeters& m, float left, float right, std::size_t blocks = 1) {
    std::vector<float> l(kBlock, left), r(kBlock, right);
    for (std::size_t b = 0; b < blocks; ++b)
        m.measure(l, r);
}

}  // namespace

// The two K-weighting stages at 48 kHz carry the published coefficients.
TEST(LiveMeters, KWeightingCoefficientsAt48k) {
    const KWeightingStage shelf = KWeightingStage::shelf(48000.0f);
    EXPECT_NEAR(shelf.b0, 1.5293304f, 2e-6f);
    EXPECT_NEAR(shelf.b1, -2.6361701f, 2e-6f);
    EXPECT_NEAR(shelf.b2, 1.1585063f, 2e-6f);
    EXPECT_NEAR(shelf.a1, -1.6537771f, 2e-6f);
    EXPECT_NEAR(shelf.a2, 0.7054440f, 2e-6f);
    const KWeightingStage hp = KWeightingStage::high_pass(48000.0f);
    EXPECT_NEAR(hp.b0, 0.9950300f, 2e-6f);
    EXPECT_NEAR(hp.b1, -1.9900601f, 2e-6f);
    EXPECT_NEAR(hp.b2, 0.9950300f, 2e-6f);
    EXPECT_NEAR(hp.a1, -1.9900476f, 2e-6f);
    EXPECT_NEAR(hp.a2, 0.9900724f, 2e-6f);
}

// A 997 Hz tone at -23 dBFS peak reads about -23 LUFS in both channels and
// about -26 LUFS in one, at 48 and at 44.1 kHz.
TEST(LiveMeters, LoudnessOfASteadyTone) {
    const float amplitude = std::pow(10.0f, -23.0f / 20.0f);
    struct Case {
        float rate;
        bool both;
        float expected;
    };
    for (const Case c : {Case{48000.0f, true, -23.0f}, Case{48000.0f, false, -26.0f},
                         Case{44100.0f, true, -23.0f}}) {
        LiveMeters m;
        SpectrumAnalyzer analyzer;
        m.follow_rate(analyzer, c.rate);
        feed_sine(m, c.rate, 997.0, amplitude, 3.2, true, c.both);
        EXPECT_NEAR(m.short_term_lufs(), c.expected, 0.3f) << c.rate << " " << c.both;
        EXPECT_NEAR(m.integrated_lufs(), c.expected, 0.3f) << c.rate << " " << c.both;
    }
}

// Integrated loudness needs four 100 ms blocks; silence adds nothing to it and
// reads -70 short-term; quiet passages more than 10 LU under the average are
// gated out.
TEST(LiveMeters, IntegratedLoudnessGates) {
    LiveMeters m;
    SpectrumAnalyzer analyzer;
    m.follow_rate(analyzer, 48000.0f);
    const float loud = std::pow(10.0f, -20.0f / 20.0f);
    // Three blocks (14400 frames) are not enough, the fourth is.
    std::uint64_t phase = 0;
    feed_sine(m, 48000.0f, 997.0, loud, 14336.0 / 48000.0, true, true, &phase);
    EXPECT_EQ(m.integrated_lufs(), -70.0f);
    feed_sine(m, 48000.0f, 997.0, loud, 5120.0 / 48000.0, true, true, &phase);
    EXPECT_GT(m.integrated_lufs(), -25.0f);
    feed_sine(m, 48000.0f, 997.0, loud, 3.0, true, true, &phase);
    const float after_loud = m.integrated_lufs();
    EXPECT_NEAR(after_loud, -20.0f, 0.3f);

    // Silence: once the momentary windows hold nothing else, integrated keeps
    // its value and short-term falls to -70.
    feed_constant(m, 0.0f, 0.0f, 50);
    const float settled = m.integrated_lufs();
    EXPECT_NEAR(settled, after_loud, 0.5f);
    feed_constant(m, 0.0f, 0.0f, 300);
    EXPECT_EQ(m.short_term_lufs(), -70.0f);
    EXPECT_EQ(m.integrated_lufs(), settled);

    // As long again 30 dB quieter: below the relative gate, so integrated
    // hardly moves; without the gate it would drop by about 3 LU.
    feed_sine(m, 48000.0f, 997.0, loud * 0.0316f, 3.0, true, true, &phase);
    EXPECT_NEAR(m.integrated_lufs(), settled, 0.05f);

    m.reset();
    EXPECT_EQ(m.integrated_lufs(), -70.0f);
    EXPECT_EQ(m.short_term_lufs(), -70.0f);
}

// The held true peak: a new peak takes over, otherwise it falls by x0.88 per
// block; the display clamps to -70..+12 dB.
TEST(LiveMeters, TruePeakHoldAndDisplay) {
    LiveMeters m;
    SpectrumAnalyzer analyzer;
    EngineShared shared;
    const auto published = [&] {
        m.publish(analyzer, MeterReadings{}, shared);
        return shared.true_peak_dbtp.load();
    };
    EXPECT_EQ(published(), -70.0f);
    feed_peak_block(m, 0.5f);
    EXPECT_NEAR(m.true_peak_hold(), 0.5f, 1e-3f);
    feed_peak_block(m, 1.0f);
    EXPECT_NEAR(published(), 0.0f, 0.01f);
    // Silence: the detector's taps empty within the block, then the hold falls.
    feed_constant(m, 0.0f, 0.0f);
    const float held = m.true_peak_hold();
    feed_constant(m, 0.0f, 0.0f);
    EXPECT_NEAR(m.true_peak_hold(), held * 0.88f, 1e-6f);
    EXPECT_NEAR(m.true_peak_max(), 1.0f, 1e-2f);
    EXPECT_NEAR(shared.true_peak_max_dbtp.load(), 0.0f, 0.1f);
    feed_constant(m, 5.0f, -5.0f);
    EXPECT_EQ(published(), 12.0f);
    EXPECT_EQ(shared.true_peak_max_dbtp.load(), 12.0f);
}

// Correlation of identical, inverted and one-sided programme, and the scope's
// packing of the extreme values.
TEST(LiveMeters, CorrelationAndScope) {
    struct Case {
        float left_sign;
        float right_sign;
        float expected;
    };
    for (const Case c : {Case{1, 1, 1.0f}, Case{1, -1, -1.0f}}) {
        LiveMeters m;
        std::vector<float> l(kBlock), r(kBlock);
        for (int b = 0; b < 40; ++b) {
            for (std::size_t i = 0; i < kBlock; ++i) {
                const float s = 0.5f * std::sin(0.05f * static_cast<float>(b * kBlock + i));
                l[i] = c.left_sign * s;
                r[i] = c.right_sign * s;
            }
            m.measure(l, r);
        }
        EXPECT_NEAR(m.correlation(), c.expected, 1e-4f);
    }

    LiveMeters m;
    feed_constant(m, 1.0f, -1.0f);
    for (std::uint32_t word : m.scope())
        EXPECT_EQ(word, 0x7FFF8001u);
    float l = 0, r = 0;
    quillet::engine::unpack_scope_point(m.scope()[0], l, r);
    EXPECT_FLOAT_EQ(l, 1.0f);
    EXPECT_FLOAT_EQ(r, -1.0f);
}

// A rate change of more than 1 Hz restarts the loudness measurement and
// rebuilds the band table; half a hertz does neither.
TEST(LiveMeters, FollowsTheRate) {
    LiveMeters m;
    SpectrumAnalyzer analyzer;
    m.follow_rate(analyzer, 48000.0f);
    feed_sine(m, 48000.0f, 997.0, 0.1f, 1.0);
    const float before = m.integrated_lufs();
    ASSERT_GT(before, -70.0f);

    m.follow_rate(analyzer, 48000.5f);
    EXPECT_EQ(m.integrated_lufs(), before);
    EXPECT_EQ(m.rate(), 48000.0f);
    EXPECT_EQ(analyzer.sample_rate(), 48000.0f);

    m.follow_rate(analyzer, 44100.0f);
    EXPECT_EQ(m.integrated_lufs(), -70.0f);
    EXPECT_EQ(m.short_term_lufs(), -70.0f);
    EXPECT_EQ(m.block_frames(), 4410u);
    EXPECT_EQ(analyzer.sample_rate(), 44100.0f);
    EXPECT_NEAR(m.shelf_stage().b0, KWeightingStage::shelf(44100.0f).b0, 0.0f);
}

// While stopped: a band at +6 dB and a held peak of 0 dBTP need 47 decay steps
// to come to rest, a correlation of 1 reaches 0 after 24; the gain reductions,
// the metered track's included, read 0 at once and the loudness values stay.
TEST(LiveMeters, DecayWhileStopped) {
    LiveMeters m;
    SpectrumAnalyzer analyzer;
    EngineShared shared;
    std::vector<float> l(kBlock), r(kBlock);
    for (int b = 0; b < 30; ++b) {
        for (std::size_t i = 0; i < kBlock; ++i)
            l[i] = r[i] = 0.9f * std::sin(0.3f * static_cast<float>(b * kBlock + i));
        m.measure(l, r);
    }
    feed_peak_block(m, 1.0f);  // a held peak of 0 dBTP
    ASSERT_NEAR(m.correlation(), 1.0f, 1e-3f);
    MeterReadings readings;
    readings.track_gr = -18.4f;
    readings.master_comp_gr = -3.0f;
    readings.limiter_gr = -1.0f;
    m.publish(analyzer, readings, shared);
    const float short_term = shared.short_term_lufs.load();
    analyzer.levels().fill(-96.0f);
    analyzer.levels()[10] = 6.0f;

    int steps = 0;
    int correlation_zero_at = 0;
    while (!m.decay_stopped(analyzer, shared)) {
        ++steps;
        if (correlation_zero_at == 0 && shared.correlation.load() == 0.0f)
            correlation_zero_at = steps;
        ASSERT_LT(steps, 200);
    }
    ++steps;
    EXPECT_EQ(steps, 47);
    EXPECT_EQ(correlation_zero_at, 24);
    EXPECT_EQ(shared.true_peak_dbtp.load(), -70.0f);
    EXPECT_EQ(shared.track_gr_db.load(), 0.0f);
    EXPECT_EQ(shared.master_comp_gr_db.load(), 0.0f);
    EXPECT_EQ(shared.limiter_gr_db.load(), 0.0f);
    EXPECT_EQ(shared.short_term_lufs.load(), short_term);
    for (const auto& p : shared.scope_points)
        EXPECT_EQ(p.load(), 0u);
}

// One NaN sample from a misbehaving plug-in must not stick any meter at NaN.
TEST(LiveMeters, NonFiniteSamplesAreMeasuredAsSilence) {
    LiveMeters m;
    std::vector<float> l(kBlock, 0.25f), r(kBlock, -0.25f);
    l[100] = std::numeric_limits<float>::quiet_NaN();
    r[200] = std::numeric_limits<float>::infinity();
    for (int b = 0; b < 20; ++b)
        m.measure(l, r);
    EXPECT_TRUE(std::isfinite(m.short_term_lufs()));
    EXPECT_TRUE(std::isfinite(m.integrated_lufs()));
    EXPECT_TRUE(std::isfinite(m.correlation()));
    EXPECT_TRUE(std::isfinite(m.true_peak_hold()));
    EXPECT_NEAR(m.correlation(), -1.0f, 0.01f);
}
