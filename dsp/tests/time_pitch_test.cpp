/*
 * Tests time_stretch and varispeed. Each takes left and right sample vectors, a sample rate and a
 * factor, and returns a StereoSamples pair. The cases check output lengths and factor clamps, the
 * copy path for factors near one, the length below which short inputs are interpolated, and that a
 * constant and a sine survive the overlap-add. They also check that varispeed shifts pitch along
 * with duration, and that segment placement matches reference_stretch, a double-precision
 * restatement of the overlap-add and its similarity search. fit_tone measures a tone's level and
 * what is left over by least squares, so both can be asserted directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "quillet/dsp/time_pitch.hpp"
#include "quillet/testing/signals.hpp"

using quillet::dsp::StereoSamples;
using quillet::dsp::time_stretch;
using quillet::dsp::varispeed;

namespace {

// Rises 0.001 per frame from -0.5, so linear interpolation reproduces it exactly and any windowed
// blending shows up as a departure from pos * 0.001 - 0.5.
std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(i) * 0.001f - 0.5f;
    return v;
}

// Result of fit_tone: amplitude is hypot(a, b) of the fitted sin and cos terms, and residual_rms
// is taken over the same range.
struct ToneFit {
    double amplitude;
    double residual_rms;  // of what is not the tone
};

// Least-squares fit of a sinusoid at `hz` to x[begin, end).
ToneFit fit_tone(const std::vector<float>& x, double hz, double rate, std::size_t begin,
                 std::size_t end) {
    // Sums for the normal equations of x ≈ a·sin + b·cos: ss and sc project x onto each basis, and
    // s2, c2 and sxc form the 2×2 Gram matrix.
    double ss = 0, sc = 0, s2 = 0, c2 = 0, sxc = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double ph = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        const double s = std::sin(ph), c = std::cos(ph);
        ss += x[i] * s;
        sc += x[i] * c;
        s2 += s * s;
        c2 += c * c;
        sxc += s * c;
    }
    // Cramer's rule on that 2×2 system; det is zero on an empty range, so callers fit over
    // thousands of frames.
    const double det = s2 * c2 - sxc * sxc;
    const double a = (ss * c2 - sc * sxc) / det;
    const double b = (sc * s2 - ss * sxc) / det;
    double err = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double ph = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        const double d = x[i] - (a * std::sin(ph) + b * std::cos(ph));
        err += d * d;
    }
    return {std::hypot(a, b), std::sqrt(err / static_cast<double>(end - begin))};
}

// The overlap-add written out plainly, step by step, in double precision.
StereoSamples reference_stretch(const std::vector<float>& l, const std::vector<float>& r,
                                std::uint32_t rate, double f) {
    // Output length is round(n / f), e.g. n = 16000, f = 0.7 gives 22857.
    const std::size_t n = l.size();
    const std::size_t out_len = static_cast<std::size_t>(std::llround(n / f));
    // Window is 40 ms capped at 4096 and rounded up to even: 11025 / 25 = 441 becomes 442 with hop
    // 221, and 48000 gives 1920 with hop 960.
    std::size_t w = std::min<std::size_t>(rate / 25, 4096);
    w += w % 2;
    const std::size_t h = w / 2;
    // Search radius is 12 ms capped at one hop: 576 frames at 48 kHz, 132 at 11025 Hz.
    const long s = static_cast<long>(std::min<std::size_t>(rate * 12 / 1000, h));
    // Output buffers get w extra frames so a segment laid at any out < out_len fits.
    std::vector<double> win(w), mono(n), sl(out_len + w), sr(out_len + w), sw(out_len + w);
    for (std::size_t i = 0; i < w; ++i)
        win[i] = 0.5 * (1 - std::cos(2 * std::numbers::pi * i / w));
    for (std::size_t i = 0; i < n; ++i)
        mono[i] = (l[i] + r[i]) * 0.5;
    // Adds one Hann-weighted input segment starting at in to the output at out, and accumulates
    // the window weights in sw for the final normalisation.
    auto lay = [&](std::size_t out, std::size_t in) {
        for (std::size_t i = 0; i < w; ++i) {
            sl[out + i] += win[i] * l[in + i];
            sr[out + i] += win[i] * r[in + i];
            sw[out + i] += win[i];
        }
    };
    // The first segment is always input frame 0, with no search.
    lay(0, 0);
    long prev = 0;
    // Highest start at which a full window still fits in the input.
    const long last = static_cast<long>(n - w);
    for (std::size_t out = h; out < out_len; out += h) {
        // Where the previous segment would naturally continue, one hop past it; the candidates are
        // compared against this stretch.
        const long cont = std::min(prev + static_cast<long>(h), last);
        // Where the stretch factor says this hop should read from.
        const long target = std::min(static_cast<long>(std::llround(out * f)), last);
        const long lo = std::max(target - s, 0L), hi = std::min(target + s, last);
        long best = target;
        double best_score = -INFINITY;
        // Correlation of the continuation with a candidate over one hop, on every second frame,
        // divided by the candidate's energy only; 1e-10 keeps silence from dividing by zero.
        auto score = [&](long c) {
            double num = 0, den = 0;
            for (std::size_t j = 0; j < h; j += 2) {
                num += mono[cont + j] * mono[c + j];
                den += mono[c + j] * mono[c + j];
            }
            return num / std::sqrt(1e-10 + den);
        };
        // Coarse pass over every second offset; the strict > keeps the earliest candidate on ties.
        for (long c = lo; c <= hi; c += 2) {
            if (score(c) > best_score)
                best_score = score(c), best = c;
        }
        // Fine pass of ±2 frames around the coarse winner, still inside the search range.
        const long flo = std::max(best - 2, lo), fhi = std::min(best + 2, hi);
        for (long c = flo; c <= fhi; ++c) {
            if (score(c) > best_score)
                best_score = score(c), best = c;
        }
        lay(out, static_cast<std::size_t>(best));
        prev = best;
    }
    StereoSamples res{std::vector<float>(out_len), std::vector<float>(out_len)};
    for (std::size_t i = 0; i < out_len; ++i) {
        // Divides by the summed window weight; where it is at most 1e-4 (the rising edge of the
        // first window), the raw sum is kept.
        const double d = sw[i] > 1e-4 ? sw[i] : 1.0;
        res.left[i] = static_cast<float>(sl[i] / d);
        res.right[i] = static_cast<float>(sr[i] / d);
    }
    return res;
}

}  // namespace

TEST(TimeStretch, OutputLengthsAndClamps) {
    struct Case {
        std::size_t left, right;
        std::uint32_t rate;
        float factor;
        std::size_t expect;
    };
    // Expected length is round(min(left, right) / factor) with the factor clamped to 0.25..4:
    // 10000 / 0.25 = 40000, 7001 / 0.5 = 14002, and 3 / 4 = 0.75 rounds to 1.
    const Case cases[] = {
        {96000, 96000, 48000, 2.0f, 48000},
        {96000, 96000, 48000, 0.25f, 384000},
        {10000, 10000, 48000, 0.1f, 40000},  // acts as 0.25
        {10000, 10000, 48000, 10.0f, 2500},  // acts as 4
        {10000, 7001, 44100, 0.5f, 14002},   // the shorter input counts
        {3, 3, 48000, 4.0f, 1},              // never empty
        {0, 5, 48000, 2.0f, 0},
    };
    for (const Case& c : cases) {
        const std::vector<float> l = quillet::testing::white_noise(c.left, 0.5f, 1);
        const std::vector<float> r = quillet::testing::white_noise(c.right, 0.5f, 2);
        const StereoSamples out = time_stretch(l, r, c.rate, c.factor);
        EXPECT_EQ(out.left.size(), c.expect) << c.left << " x " << c.factor;
        EXPECT_EQ(out.right.size(), c.expect) << c.left << " x " << c.factor;
    }
}

TEST(TimeStretch, FactorNearOneCopies) {
    const std::vector<float> l = quillet::testing::white_noise(5000, 0.5f, 3);
    const std::vector<float> r = quillet::testing::white_noise(4000, 0.5f, 4);
    // Factors within 5e-5 of 1 and NaN both return the inputs cut to the shorter length, for both
    // functions.
    for (float f : {1.00005f, 0.99995f, std::nanf("")}) {
        for (auto fn : {&time_stretch, &varispeed}) {
            const StereoSamples out = fn(l, r, 48000, f);
            EXPECT_EQ(out.left, std::vector<float>(l.begin(), l.begin() + 4000));
            EXPECT_EQ(out.right, r);
        }
    }
}

// Inputs shorter than one window plus 64 frames are interpolated linearly
// (which is exact on a ramp); from that length on the overlap-add runs. The
// window is about 40 ms, even, and at most 4096 frames.
TEST(TimeStretch, ShortInputsAreInterpolated) {
    struct Case {
        std::uint32_t rate;
        std::size_t threshold;  // window + 64
    };
    // Thresholds are window + 64: 1920 + 64 at 48 kHz, 4096 + 64 at 192 kHz (capped); 384 at 4000
    // Hz matches the 320-frame window of 8000 Hz.
    for (const Case c : {Case{48000, 1984}, Case{44100, 1828}, Case{11025, 506}, Case{192000, 4160},
                         Case{4000, 384}}) {
        // One frame below the threshold must be the exact ramp; at the threshold the overlap-add
        // must not be.
        for (std::size_t n : {c.threshold - 1, c.threshold}) {
            const std::vector<float> x = ramp(n);
            const double f = 0.75;
            const StereoSamples out = time_stretch(x, x, c.rate, static_cast<float>(f));
            bool is_ramp = true;
            for (std::size_t i = 0; i < out.left.size(); ++i) {
                // Interpolated position i·f, held at the last input frame once it runs past the
                // end.
                const double pos = std::min(i * f, static_cast<double>(n - 1));
                if (std::fabs(out.left[i] - (pos * 0.001 - 0.5)) > 1e-5)
                    is_ramp = false;
            }
            EXPECT_EQ(is_ramp, n < c.threshold) << c.rate << " Hz, " << n << " frames";
        }
    }
}

TEST(TimeStretch, ConstantStaysConstantWhereWindowsCover) {
    const std::vector<float> x(48000, 0.25f);
    for (float f : {0.5f, 1.5f}) {
        const StereoSamples out = time_stretch(x, x, 48000, f);
        // win[0] is 0, so the first frame's weight and sum are both 0 and it comes out as 0.
        EXPECT_EQ(out.left[0], 0.0f);
        // The first 7 frames lie under the rising edge of the first window,
        // whose weights there are below 1e-4: they keep their raw sums.
        for (std::size_t i = 1; i < 7; ++i) {
            EXPECT_GT(out.left[i], 0.0f);
            EXPECT_LT(out.left[i], 0.25f * 1e-4f);
        }
        // From frame 7 on, dividing by the summed weights returns the constant; at w = 1920,
        // win[6] ≈ 9.6e-5 and win[7] ≈ 1.3e-4.
        for (std::size_t i = 7; i < out.left.size(); ++i) {
            ASSERT_NEAR(out.left[i], 0.25f, 1e-6f) << i;
            ASSERT_EQ(out.right[i], out.left[i]);
        }
    }
}

// A tone keeps its pitch and level when its duration changes; segments are
// chosen to continue the waveform, so the tone comes out clean.
TEST(TimeStretch, KeepsPitchAndLevel) {
    const std::size_t n = 48000;
    const std::vector<float> l = quillet::testing::sine(n, 440.0, 48000, 0.5);
    const std::vector<float> r = quillet::testing::sine(n, 440.0, 48000, 0.25);
    for (float f : {0.8f, 1.25f, 2.0f}) {
        const StereoSamples out = time_stretch(l, r, 48000, f);
        const std::size_t m = out.left.size();
        // 48000 frames give 60000, 38400 and 24000.
        ASSERT_EQ(m, static_cast<std::size_t>(std::lround(n / f)));
        // 2000 frames are trimmed at each end so edge effects stay out of the fit.
        const std::size_t b = 2000, e = m - 2000;
        const ToneFit fl = fit_tone(out.left, 440.0, 48000, b, e);
        const ToneFit fr = fit_tone(out.right, 440.0, 48000, b, e);
        EXPECT_NEAR(fl.amplitude, 0.5, 0.01) << f;
        EXPECT_NEAR(fr.amplitude, 0.25, 0.005) << f;
        // What is not the tone stays at least 30 dB below it (segments are
        // aligned to whole samples, so some phase jitter remains).
        EXPECT_LT(fl.residual_rms, 0.03 * 0.5) << f;
        EXPECT_LT(fr.residual_rms, 0.03 * 0.25) << f;
    }
}

TEST(Varispeed, ChangesDurationAndPitchTogether) {
    const std::size_t n = 48000;
    const std::vector<float> l = quillet::testing::sine(n, 440.0, 48000, 0.5);
    const std::vector<float> r = quillet::testing::sine(n, 440.0, 48000, 0.5);
    struct Case {
        float speed;
        std::size_t frames;
        double hz;
    };
    // speed 2: 96000 -> 48000 Hz; 0.5: 24000 -> 48000 Hz; 1.5: 72000 -> 48000 Hz.
    for (const Case c : {Case{2.0f, 24000, 880.0}, Case{0.5f, 96000, 220.0},
                         Case{1.5f, 32000, 660.0}, Case{8.0f, 12000, 1760.0}}) {
        // Speed 8 acts as 4, giving 12000 frames and a tone at 4 × 440 = 1760 Hz.
        const StereoSamples out = varispeed(l, r, 48000, c.speed);
        ASSERT_EQ(out.left.size(), c.frames) << c.speed;
        ASSERT_EQ(out.right.size(), c.frames) << c.speed;
        EXPECT_NEAR(fit_tone(out.left, c.hz, 48000, 1000, c.frames - 1000).amplitude, 0.5, 1e-3)
            << c.speed;
    }
}

TEST(Varispeed, SpeedThatCannotChangeTheRateKeepsTheInput) {
    // 0.25 × 8000 Hz is raised to the 8000 Hz floor: nothing to convert.
    const std::vector<float> l = quillet::testing::white_noise(3000, 0.5f, 5);
    const std::vector<float> r = quillet::testing::white_noise(3000, 0.5f, 6);
    const StereoSamples out = varispeed(l, r, 8000, 0.25f);
    EXPECT_EQ(out.left, l);
    EXPECT_EQ(out.right, r);
    // An empty left input yields empty output because the shorter length counts.
    EXPECT_TRUE(varispeed({}, r, 48000, 2.0f).left.empty());
}

// Each segment comes from where the search rules put it: compared with the
// plain version above on noise (where the best match is unambiguous).
TEST(TimeStretch, FollowsTheSegmentSearch) {
    // 11025 Hz exercises the odd-window rounding (441 to 442); each input lasts a third of a
    // second.
    for (std::uint32_t rate : {48000u, 11025u}) {
        const std::vector<float> l = quillet::testing::white_noise(rate / 3, 0.5f, 7);
        const std::vector<float> r = quillet::testing::white_noise(rate / 3, 0.5f, 8);
        for (double f : {0.7, 1.6}) {
            const float factor = static_cast<float>(f);
            const StereoSamples got = time_stretch(l, r, rate, factor);
            const StereoSamples want = reference_stretch(l, r, rate, factor);
            ASSERT_EQ(got.left.size(), want.left.size());
            for (std::size_t i = 0; i < want.left.size(); ++i) {
                // 1e-5 allows for float-versus-double accumulation; the noise keeps both versions
                // choosing the same segment starts.
                ASSERT_NEAR(got.left[i], want.left[i], 1e-5) << rate << " " << f << " @" << i;
                ASSERT_NEAR(got.right[i], want.right[i], 1e-5) << rate << " " << f << " @" << i;
            }
        }
    }
}
