#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "quillet/dsp/spectrum_analyzer.hpp"
#include "quillet/testing/signals.hpp"

using quillet::dsp::SpectrumAnalyzer;

namespace {

constexpr std::size_t kN = SpectrumAnalyzer::kFftSize;

// |X[k]| of the Hann-windowed last 2048 mono samples, by the textbook sum.
std::vector<double> direct_dft_magnitudes(const std::vector<float>& mono) {
    std::vector<double> x(kN);
    const std::size_t start = mono.size() - kN;
    for (std::size_t i = 0; i < kN; ++i) {
        const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * double(i) / double(kN)));
        x[i] = mono[start + i] * w;
    }
    std::vector<double> mag(kN / 2 + 1);
    for (std::size_t k = 0; k <= kN / 2; ++k) {
        std::complex<double> acc;
        for (std::size_t i = 0; i < kN; ++i) {
            acc +=
                x[i] * std::polar(1.0, -2.0 * std::numbers::pi * double(k * i % kN) / double(kN));
        }
        mag[k] = std::abs(acc);
    }
    return mag;
}

double band_value(const std::vector<double>& mag, const SpectrumAnalyzer::Band& b) {
    double m = 0.0;
    for (std::size_t k = b.lo; k <= b.hi; ++k)
        m = std::max(m, mag[k]);
    const double a = 4.0 / double(kN) * m;
    return a <= 1e-5 ? -96.0 : std::clamp(20.0 * std::log10(a), -96.0, 6.0);
}

void feed(SpectrumAnalyzer& an, const std::vector<float>& l, const std::vector<float>& r,
          std::size_t at) {
    an.process(std::span<const float>(l).subspan(at, 512),
               std::span<const float>(r).subspan(at, 512));
}

}  // namespace

TEST(SpectrumAnalyzer, BandTableForTheRate) {
    SpectrumAnalyzer an;
    const auto& b = an.bands();
    EXPECT_EQ(b[0].lo, 1u);
    EXPECT_EQ(b[0].hi, 1u);
    for (std::size_t k = 1; k <= 6; ++k) {
        EXPECT_EQ(b[k].lo, 1u) << k;
        EXPECT_EQ(b[k].hi, 2u) << k;
    }
    EXPECT_EQ(b[7].lo, 1u);
    EXPECT_EQ(b[7].hi, 3u);
    EXPECT_EQ(b[63].lo, 766u);
    EXPECT_EQ(b[63].hi, 854u);

    an.set_sample_rate(48000.9f);  // within 1 Hz: unchanged
    EXPECT_EQ(an.sample_rate(), 48000.0f);
    an.set_sample_rate(8000.0f);  // the top edge is 0.49 of the rate: 3920 Hz
    EXPECT_EQ(an.bands()[63].hi, static_cast<std::size_t>(std::ceil(3920.0 / (8000.0 / 2048))));
    const auto at_8k = an.bands();
    an.set_sample_rate(0.0f);  // counts as 8000 Hz
    EXPECT_EQ(an.bands()[63].hi, at_8k[63].hi);
    an.set_sample_rate(96000.0f);  // 20 kHz at 46.875 Hz per bin
    EXPECT_EQ(an.bands()[63].hi, 427u);
}

// The levels after each block follow the band maxima of a direct DFT of the
// last 2048 samples, smoothed 0.65 up and 0.18 down.
TEST(SpectrumAnalyzer, BandsFollowADirectDftOfTheLastWindow) {
    const std::size_t frames = 512 * 6;
    auto l = quillet::testing::white_noise(frames, 0.5f, 1);
    auto r = quillet::testing::white_noise(frames, 0.5f, 2);
    // A loud tone in the middle blocks, then quiet noise: bands rise and fall.
    const auto tone = quillet::testing::sine(frames, 3000.0, 48000.0, 0.9);
    for (std::size_t i = 1024; i < 2560; ++i)
        l[i] += tone[i];
    for (std::size_t i = 2560; i < frames; ++i) {
        l[i] *= 0.01f;
        r[i] *= 0.01f;
    }
    SpectrumAnalyzer an;
    std::vector<float> mono(kN, 0.0f);
    std::array<double, 64> expected;
    expected.fill(-96.0);
    for (std::size_t at = 0; at < frames; at += 512) {
        feed(an, l, r, at);
        for (std::size_t i = at; i < at + 512; ++i)
            mono.push_back((l[i] + r[i]) * 0.5f);
        const auto mag = direct_dft_magnitudes(mono);
        for (std::size_t k = 0; k < 64; ++k) {
            const double v = band_value(mag, an.bands()[k]);
            expected[k] += (v - expected[k]) * (v > expected[k] ? 0.65 : 0.18);
            ASSERT_NEAR(an.levels()[k], expected[k], 0.01) << "block " << at / 512 << " band " << k;
        }
    }
}

TEST(SpectrumAnalyzer, SineReadsNearZeroDbAndAboveTheTopMovesNothing) {
    // 3000 Hz is bin 128 exactly at 48 kHz.
    const auto s = quillet::testing::sine(512 * 40, 3000.0, 48000.0, 1.0);
    SpectrumAnalyzer an;
    for (std::size_t at = 0; at < s.size(); at += 512)
        feed(an, s, s, at);
    float loudest = -200.0f;
    for (float v : an.levels())
        loudest = std::max(loudest, v);
    EXPECT_NEAR(loudest, 0.0f, 0.05f);

    // 21 kHz lies above the top band. Its onset (a step out of the silent
    // ring) lights every band for a few blocks; once the ring holds only the
    // steady tone, no band reads anything.
    const auto high = quillet::testing::sine(512 * 200, 21000.0, 48000.0, 1.0);
    SpectrumAnalyzer quiet;
    for (std::size_t at = 0; at < high.size(); at += 512)
        feed(quiet, high, high, at);
    for (float v : quiet.levels())
        EXPECT_NEAR(v, -96.0f, 1e-3f);
}

TEST(SpectrumAnalyzer, NonFiniteSamplesDoNotStickTheLevels) {
    auto s = quillet::testing::sine(512 * 20, 1000.0, 48000.0, 0.5);
    s[700] = std::numeric_limits<float>::quiet_NaN();
    s[900] = std::numeric_limits<float>::infinity();
    SpectrumAnalyzer an;
    for (std::size_t at = 0; at < s.size(); at += 512)
        feed(an, s, s, at);
    for (float v : an.levels()) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, -96.0f);
    }
}
