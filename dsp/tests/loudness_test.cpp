#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "quillet/dsp/loudness.hpp"
#include "quillet/testing/signals.hpp"

using quillet::dsp::analyze_loudness;
using quillet::dsp::LoudnessReport;

namespace {

struct Stereo {
    std::vector<float> l, r;
};

struct Oracle {
    double integrated;
    double sample_peak;  // linear, both channels
};

// libebur128's gated integrated loudness and sample peak of the same buffer.
Oracle ebur128_measure(const Stereo& s, unsigned rate) {
    ebur128_state* st = ebur128_init(2, rate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    std::vector<float> interleaved(s.l.size() * 2);
    for (std::size_t i = 0; i < s.l.size(); ++i) {
        interleaved[2 * i] = s.l[i];
        interleaved[2 * i + 1] = s.r[i];
    }
    EXPECT_EQ(ebur128_add_frames_float(st, interleaved.data(), s.l.size()), EBUR128_SUCCESS);
    Oracle o{};
    ebur128_loudness_global(st, &o.integrated);
    double pl = 0.0, pr = 0.0;
    ebur128_sample_peak(st, 0, &pl);
    ebur128_sample_peak(st, 1, &pr);
    o.sample_peak = std::max(pl, pr);
    ebur128_destroy(&st);
    return o;
}

LoudnessReport measure(const Stereo& s, unsigned rate) {
    return analyze_loudness(s.l, s.r, rate);
}

Stereo tone(double freq, unsigned rate, double seconds, double amplitude) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    auto l = quillet::testing::sine(frames, freq, rate, amplitude);
    return {l, l};
}

// A 1 kHz stereo tone through a list of (seconds, dBFS) segments, the way the
// EBU's loudness-meter test signals are built.
Stereo segments(unsigned rate, std::initializer_list<std::pair<double, double>> parts) {
    Stereo s;
    std::size_t at = 0;
    for (const auto& [seconds, db] : parts) {
        const auto frames = static_cast<std::size_t>(seconds * rate);
        const double amp = std::pow(10.0, db / 20.0);
        for (std::size_t i = 0; i < frames; ++i, ++at) {
            const float v = static_cast<float>(
                amp * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(at) / rate));
            s.l.push_back(v);
            s.r.push_back(v);
        }
    }
    return s;
}

}  // namespace

// The cookbook shelf reads steady tones a little lower than the standard's
// filter (which libebur128 implements) across the whole band, never more than
// half a unit.
TEST(Loudness, SteadyTonesReadJustBelowLibebur128) {
    const double freqs[] = {20,   40,   100,   250,   500,   997,  2000,
                            4000, 8000, 12000, 15000, 18000, 20000};
    for (unsigned rate : {44100u, 48000u}) {
        for (double f : freqs) {
            const Stereo s = tone(f, rate, 3.0, 0.5);
            const double ours = measure(s, rate).integrated_lufs;
            const double oracle = ebur128_measure(s, rate).integrated;
            const double below = oracle - ours;
            EXPECT_GE(below, 0.03) << f << " Hz at " << rate;
            EXPECT_LE(below, 0.50) << f << " Hz at " << rate;
            if (f == 997) {
                EXPECT_NEAR(below, 0.26, 0.02) << rate;
            }
        }
    }
}

TEST(Loudness, FullScaleSineReadings) {
    const Stereo both = tone(997.0, 48000, 5.0, 1.0);
    const LoudnessReport r = measure(both, 48000);
    EXPECT_NEAR(r.integrated_lufs, -0.26f, 0.02f);
    EXPECT_NEAR(r.peak_dbfs, 0.0f, 0.001f);

    const std::vector<float> silent(both.l.size(), 0.0f);
    const LoudnessReport left_only = analyze_loudness(both.l, silent, 48000);
    EXPECT_NEAR(left_only.integrated_lufs, -3.27f, 0.02f);
}

// Gating and level switching after the EBU's loudness-meter tests (stereo
// 1 kHz), against libebur128 on the very same buffers.
TEST(Loudness, GatedLevelSwitchingAgreesWithLibebur128) {
    struct Case {
        const char* name;
        Stereo signal;
        double expected;  // what the EBU test expects of a conforming meter
    };
    const unsigned rate = 48000;
    const Case cases[] = {
        {"-23 dBFS steady", segments(rate, {{20, -23}}), -23},
        {"-33 dBFS steady", segments(rate, {{20, -33}}), -33},
        {"-36/-23/-36", segments(rate, {{10, -36}, {60, -23}, {10, -36}}), -23},
        {"-72/-36/-23/-36/-72",
         segments(rate, {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}), -23},
        {"-26/-20/-26", segments(rate, {{20, -26}, {20.1, -20}, {20, -26}}), -23},
    };
    for (const Case& c : cases) {
        const double ours = measure(c.signal, rate).integrated_lufs;
        const double oracle = ebur128_measure(c.signal, rate).integrated;
        EXPECT_NEAR(oracle, c.expected, 0.1) << c.name;
        EXPECT_GE(oracle - ours, 0.03) << c.name;
        EXPECT_LE(oracle - ours, 0.50) << c.name;
    }
}

TEST(Loudness, SamplePeakIsExact) {
    for (unsigned rate : {44100u, 48000u}) {
        Stereo s{quillet::testing::white_noise(30000, 0.7f, 1),
                 quillet::testing::white_noise(30000, 0.9f, 2)};
        s.r[12345] = -0.987654f;
        const LoudnessReport ours = measure(s, rate);
        const Oracle oracle = ebur128_measure(s, rate);
        EXPECT_EQ(oracle.sample_peak, 0.987654f);
        EXPECT_EQ(ours.peak_dbfs, 20.0f * std::log10(static_cast<float>(oracle.sample_peak)));
    }
}

TEST(Loudness, SilenceAndNearSilence) {
    const std::vector<float> zeros(96000, 0.0f);
    const LoudnessReport silent = analyze_loudness(zeros, zeros, 48000);
    EXPECT_EQ(silent.integrated_lufs, -120.0f);
    EXPECT_EQ(silent.peak_dbfs, -120.0f);

    const Stereo faint = tone(997.0, 48000, 2.0, 0.9e-6);
    const LoudnessReport r = measure(faint, 48000);
    EXPECT_EQ(r.integrated_lufs, -120.0f);
    EXPECT_EQ(r.peak_dbfs, -120.0f);

    const LoudnessReport empty = analyze_loudness({}, {}, 48000);
    EXPECT_EQ(empty.integrated_lufs, -120.0f);
    EXPECT_EQ(empty.peak_dbfs, -120.0f);
}

// A buffer shorter than one 400 ms block is one ungated mean, even below the
// -70 LUFS gate; from one block on, the absolute gate applies. The block length
// follows the rate (rates below 8 kHz count as 8 kHz).
TEST(Loudness, ShortBuffersAreOneUngatedMean) {
    struct Case {
        unsigned rate;
        std::size_t block;
    };
    const Case cases[] = {{48000, 19200}, {44100, 17640}, {8000, 3200}, {4000, 3200}};
    for (const Case& c : cases) {
        const unsigned fs = std::max(c.rate, 8000u);
        const double freq = 997.0 * fs / 48000.0;
        // The same tone at full scale, long enough to be gated normally, gives
        // the reading 80 dB higher.
        const auto loud = quillet::testing::sine(5 * fs, freq, fs, 1.0);
        const float reference = analyze_loudness(loud, loud, c.rate).integrated_lufs - 80.0f;

        const auto quiet = quillet::testing::sine(c.block, freq, fs, 1e-4);  // below -70 LUFS
        const std::span<const float> just_short(quiet.data(), c.block - 1);
        const LoudnessReport short_one = analyze_loudness(just_short, just_short, c.rate);
        EXPECT_NEAR(short_one.integrated_lufs, reference, 0.3f) << c.rate;
        const LoudnessReport full_block = analyze_loudness(quiet, quiet, c.rate);
        EXPECT_EQ(full_block.integrated_lufs, -120.0f) << c.rate;
    }
}

namespace {

// The measurement written the plain way: filter the whole buffer into a
// per-frame power array, prefix sums over all of it, then the gating. The
// real analysis keeps only the last block's worth of prefix sums; the blocks
// (and so the result) must come out identical.
float plain_integrated(const Stereo& s, unsigned rate) {
    const float fs = static_cast<float>(rate);
    const float pi2 = 6.28318530717958647692f;
    float c1[5], c2[5];
    {
        const float w = pi2 * 1681.974f / fs, cw = std::cos(w), al = std::sin(w) / 1.41435f;
        const float a0 = 2.258914f - 0.2589141f * cw + 2.244027f * al;
        c1[0] = 1.2589141f * (2.258914f + 0.2589141f * cw + 2.244027f * al) / a0;
        c1[1] = -2.5178282f * (0.2589141f + 2.258914f * cw) / a0;
        c1[2] = 1.2589141f * (2.258914f + 0.2589141f * cw - 2.244027f * al) / a0;
        c1[3] = 2.0f * (0.2589141f - 2.258914f * cw) / a0;
        c1[4] = (2.258914f - 0.2589141f * cw - 2.244027f * al) / a0;
    }
    {
        const float w = pi2 * 38.13547f / fs, cw = std::cos(w), al = std::sin(w) / 1.000654f;
        const float a0 = 1.0f + al;
        c2[0] = c2[2] = (1.0f + cw) / 2.0f / a0;
        c2[1] = -(1.0f + cw) / a0;
        c2[3] = -2.0f * cw / a0;
        c2[4] = (1.0f - al) / a0;
    }
    auto filter = [](const float* c, std::vector<float> x) {
        float s1 = 0.0f, s2 = 0.0f;
        for (float& v : x) {
            const float y = c[0] * v + s1;
            s1 = c[1] * v - c[3] * y + s2;
            s2 = c[2] * v - c[4] * y;
            if (std::fabs(s1) < 1e-24f)
                s1 = 0.0f;
            if (std::fabs(s2) < 1e-24f)
                s2 = 0.0f;
            v = y;
        }
        return x;
    };
    const auto yl = filter(c2, filter(c1, s.l));
    const auto yr = filter(c2, filter(c1, s.r));
    const std::size_t n = yl.size();
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + double(yl[i] * yl[i] + yr[i] * yr[i]);
    const auto block = static_cast<std::size_t>(std::lround(0.4f * fs));
    const auto step = static_cast<std::size_t>(std::lround(0.1f * fs));
    std::vector<std::pair<double, float>> passing;
    for (std::size_t st = 0; st + block <= n; st += step) {
        const double m = (prefix[st + block] - prefix[st]) / double(block);
        if (float(m) > 1e-12f) {
            const float l = 10.0f * std::log10(float(m)) - 0.691f;
            if (l > -70.0f)
                passing.emplace_back(m, l);
        }
    }
    double mean = 0.0;
    for (const auto& p : passing)
        mean += p.first;
    const double gate = 10.0 * std::log10(std::max(mean / double(passing.size()), 1e-12)) - 10.691;
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& p : passing) {
        if (double(p.second) > gate) {
            sum += p.first;
            ++count;
        }
    }
    return float(10.0 * std::log10(sum / double(count)) - 0.691);
}

}  // namespace

TEST(Loudness, BlocksMatchAWholeBufferPrefixSum) {
    // 8005 Hz: 3202-frame blocks every 801 frames, so blocks do not tile the
    // step evenly; the level switches make every block count.
    for (unsigned rate : {8005u, 44100u}) {
        Stereo s = segments(rate, {{1.3, -30}, {2.1, -12}, {0.7, -45}, {1.9, -20}});
        const auto noise = quillet::testing::white_noise(s.l.size(), 0.05f, 3);
        for (std::size_t i = 0; i < s.l.size(); ++i)
            s.r[i] += noise[i];
        EXPECT_EQ(measure(s, rate).integrated_lufs, plain_integrated(s, rate)) << rate;
    }
}

TEST(Loudness, MeasuresTheShorterChannel) {
    Stereo s = tone(440.0, 48000, 2.0, 0.3);
    auto longer = s.l;
    longer.resize(s.l.size() + 48000, 1.0f);  // loud tail past the right channel's end
    const LoudnessReport a = analyze_loudness(longer, s.r, 48000);
    const LoudnessReport b = measure(s, 48000);
    EXPECT_EQ(a.integrated_lufs, b.integrated_lufs);
    EXPECT_EQ(a.peak_dbfs, b.peak_dbfs);
}
