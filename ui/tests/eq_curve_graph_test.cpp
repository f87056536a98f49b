// The EQ curve graph: its response against the strip's equaliser measured on
// its own, its axes and the handles' hit test and drag.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "quillet/dsp/parametric_eq.hpp"
#include "quillet/ui/fx_panel/eq_curve_graph.hpp"

using namespace quillet;
using namespace quillet::ui;
using settings::ParametricEqConfig;

namespace {

// The level of the equaliser at `hz`, measured: an impulse processed by the
// strip's own equaliser, then the discrete-time Fourier transform of what
// came out.
float measured_db(const ParametricEqConfig& config, float rate, float hz) {
    dsp::ParametricEq eq;
    eq.update(config, rate);
    std::vector<float> left(1 << 16, 0.0f);
    std::vector<float> right(left.size(), 0.0f);
    left[0] = right[0] = 1.0f;
    eq.process(left, right);
    const double w = 2.0 * std::numbers::pi * hz / rate;
    std::complex<double> h = 0.0;
    for (std::size_t n = 0; n < left.size(); ++n)
        h += static_cast<double>(left[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return static_cast<float>(20.0 * std::log10(std::abs(h)));
}

}  // namespace

TEST(EqCurveGraph, DrawnResponseMatchesTheStripsEqualiserMeasured) {
    const ParametricEqConfig configs[] = {
        {true, 85, 150, -1.5f, 3200, 3.0f, 1.2f, 9500, 1.5f, 18500},  // every band active
        {true, 20, 60, 12, 700, -9, 3.0f, 12000, -6, 20000},          // shelves and a notch
        {true, 300, 120, 0, 1000, 18, 0.5f, 8000, 0, 5000},           // high- and low-pass
    };
    const std::array<float, 112> all = eq_curve_frequencies();
    EXPECT_FLOAT_EQ(all.front(), 20.0f);
    EXPECT_NEAR(all.back(), 20000.0f, 0.05f);
    for (const std::uint32_t rate : {44100u, 48000u}) {
        for (const ParametricEqConfig& config : configs) {
            std::vector<float> freqs;
            for (std::size_t i = 0; i < all.size(); i += 5)
                freqs.push_back(all[i]);
            const std::vector<float> drawn = eq_response_db(config, rate, freqs);
            for (std::size_t i = 0; i < freqs.size(); ++i) {
                // Single-precision processing leaves noise deep in a filter's
                // skirt: the tolerance grows with the attenuation.
                const float measured = measured_db(config, static_cast<float>(rate), freqs[i]);
                EXPECT_NEAR(drawn[i], measured, 0.02f + 0.005f * std::fabs(measured))
                    << freqs[i] << " Hz at " << rate;
            }
        }
    }
}

TEST(EqCurveGraph, FlatAtRateZeroAndWhileDisabled) {
    ParametricEqConfig boosted{true, 85, 150, 6, 3200, 6, 1.2f, 9500, 6, 18500};
    const std::array<float, 112> f = eq_curve_frequencies();
    for (float level : eq_response_db(boosted, 0, f))
        EXPECT_EQ(level, 0.0f);
    boosted.enabled = false;
    for (float level : eq_response_db(boosted, 48000, f))
        EXPECT_EQ(level, 0.0f);
}

TEST(EqCurveGraph, AxesHitTestAndDrag) {
    const EqGraphGeometry g = EqGraphGeometry::of({{0, 0}, {300, 132}});
    EXPECT_EQ(g.left, 6.0f);
    EXPECT_EQ(g.right, 294.0f);
    EXPECT_EQ(g.top, 8.0f);
    EXPECT_EQ(g.bottom, 124.0f);
    EXPECT_FLOAT_EQ(g.x(20.0f), 6.0f);
    EXPECT_FLOAT_EQ(g.x(20000.0f), 294.0f);
    EXPECT_FLOAT_EQ(g.x(5.0f), 6.0f);  // outside the axis: at its edge
    EXPECT_FLOAT_EQ(g.y(18.0f), 8.0f);
    EXPECT_FLOAT_EQ(g.y(0.0f), 66.0f);
    EXPECT_FLOAT_EQ(g.y(-40.0f), 124.0f);

    ParametricEqConfig eq;  // handles at 120 Hz, 1 kHz, 8 kHz, all at 0 dB
    const gui::Vec2 mid{g.x(1000.0f), g.y(0.0f)};
    struct Case {
        gui::Vec2 pointer;
        std::optional<int> handle;
    };
    const Case cases[] = {
        {mid, 1},
        {{mid.x, mid.y - 23.9f}, 1},
        {{mid.x, mid.y - 24.0f}, std::nullopt},  // 24 points is out of reach
        {{g.x(120.0f) + 3.0f, g.y(0.0f)}, 0},
        {{5.0f, 5.0f}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eq_hit_handle(g, eq, c.pointer), c.handle) << c.pointer.x << "," << c.pointer.y;
    // Two handles in the same place: the lower index.
    ParametricEqConfig same = eq;
    same.low_freq_hz = same.mid_freq_hz = 300.0f;
    EXPECT_EQ(eq_hit_handle(g, same, {g.x(300.0f), g.y(0.0f)}), 0);

    // Handle "1" to the far left stops at 40 Hz, to the top at +18 dB; a
    // disabled EQ switches on.
    ASSERT_FALSE(eq.enabled);
    eq_drag_handle(g, eq, 0, {-50.0f, -50.0f});
    EXPECT_TRUE(eq.enabled);
    EXPECT_EQ(eq.low_freq_hz, 40.0f);
    EXPECT_EQ(eq.low_gain_db, 18.0f);
    // A handle drawn outside the plot writes a value inside its range.
    ParametricEqConfig outside;
    outside.high_freq_hz = 30000.0f;
    outside.high_gain_db = 40.0f;
    const gui::Vec2 drawn{g.x(outside.high_freq_hz), g.y(outside.high_gain_db)};
    EXPECT_EQ(drawn.x, g.right);
    EXPECT_EQ(drawn.y, g.top);
    ASSERT_EQ(eq_hit_handle(g, outside, drawn), 2);
    eq_drag_handle(g, outside, 2, drawn);
    EXPECT_EQ(outside.high_freq_hz, 16000.0f);
    EXPECT_EQ(outside.high_gain_db, 18.0f);
    eq_drag_handle(g, outside, 1, {g.x(100.0f), g.y(-6.0f)});
    EXPECT_EQ(outside.mid_freq_hz, 250.0f);
    EXPECT_NEAR(outside.mid_gain_db, -6.0f, 1e-4f);
}
