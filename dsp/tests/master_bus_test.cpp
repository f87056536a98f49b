/*
 * Exercises MasterBus through run_chain, which feeds the bus's EQ, compressor and limiter
 * 512-frame blocks in that order. A new bus holds default configs and passes even over-full-scale
 * noise untouched. After update the whole chain is live, with gain reduction reported and output
 * held under a ceiling. reset makes a used bus produce output identical to a freshly built and
 * configured one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillet/dsp/master_bus.hpp"
#include "quillet/testing/signals.hpp"

using quillet::dsp::MasterBus;
using quillet::settings::MasterBusConfig;

namespace {

// The master chain as its owners run it (no plug-in inserts here).
void run_chain(MasterBus& bus, std::vector<float>& l, std::vector<float>& r) {
    for (std::size_t at = 0; at < l.size(); at += 512) {
        // The last block may be shorter than 512, so the span length is clipped to what remains.
        const std::size_t n = std::min<std::size_t>(512, l.size() - at);
        std::span<float> bl(l.data() + at, n), br(r.data() + at, n);
        bus.eq.process(bl, br);
        bus.compressor.process(bl, br);
        bus.limiter.process(bl, br);
    }
}

}  // namespace

TEST(MasterBus, NewBusIsOffAndPassesAudio) {
    MasterBus bus(48000.0f);
    EXPECT_EQ(bus.eq.config(), quillet::settings::ParametricEqConfig{});
    EXPECT_EQ(bus.compressor.config(), quillet::settings::CompressorConfig{});
    EXPECT_EQ(bus.limiter.config(), quillet::settings::TruePeakLimiterConfig{});
    EXPECT_EQ(bus.limiter.sample_rate(), 48000.0f);
    EXPECT_EQ(bus.limiter.latency_frames(), 0u);

    // An amplitude of 1.5 goes past full scale, so unchanged output shows that no stage clips or
    // limits while every config is at its default.
    auto l = quillet::testing::white_noise(4096, 1.5f, 1), r = l;
    const auto l0 = l;
    run_chain(bus, l, r);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(bus.compressor.gain_reduction_db(), 0.0f);
    EXPECT_EQ(bus.limiter.gain_reduction_db(), 0.0f);

    MasterBus slow(4000.0f);  // rates below 8 kHz count as 8 kHz
    EXPECT_EQ(slow.limiter.sample_rate(), 8000.0f);
}

TEST(MasterBus, UpdateAppliesEveryBlockAndResetClearsSignalState) {
    MasterBus bus(44100.0f);
    MasterBusConfig cfg;
    cfg.eq.enabled = true;
    cfg.eq.high_gain_db = 6.0f;
    cfg.compressor.enabled = true;
    cfg.compressor.threshold_db = -30.0f;
    cfg.limiter.enabled = true;
    cfg.limiter.input_drive_db = 18.0f;
    bus.update(cfg, 44100.0f);
    EXPECT_EQ(bus.limiter.latency_frames(), 66u + 5u);

    auto l = quillet::testing::white_noise(44100, 1.0f, 2);
    auto r = quillet::testing::white_noise(44100, 1.0f, 3);
    run_chain(bus, l, r);
    EXPECT_LT(bus.compressor.gain_reduction_db(), -1.0f);
    EXPECT_LT(bus.limiter.gain_reduction_db(), -1.0f);
    for (std::size_t i = 0; i < l.size(); ++i) {
        // The bound 10^(-1.05/20) is about 0.886 linear and is checked on every left sample after
        // processing.
        ASSERT_LE(std::fabs(l[i]), std::pow(10.0f, -1.05f / 20.0f));
    }

    // After a reset the bus behaves like a freshly configured one.
    bus.reset();
    MasterBus fresh(44100.0f);
    fresh.update(cfg, 44100.0f);
    auto a = quillet::testing::white_noise(8192, 1.0f, 4), b = a, c = a, d = a;
    run_chain(bus, a, b);
    run_chain(fresh, c, d);
    // Exact equality on both channels holds only if reset cleared all signal history the stages
    // carry from block to block.
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}
