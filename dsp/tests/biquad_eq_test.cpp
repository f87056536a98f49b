/*
 * Checks the biquad designs and the five-band parametric EQ against the analog prototypes of their
 * bilinear-transform designs. Each filter gets an impulse, its response is evaluated at log-spaced
 * frequencies, and linear magnitudes are compared. Further tests cover the design's clamps and
 * pass-through cases, which EQ bands switch on, bit-exact pass-through when disabled, when
 * update() recomputes and that it keeps filter state, recovery from non-finite input, and that
 * process_cascade matches a per-section reference for every block size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <tuple>
#include <vector>

#include "quillet/dsp/biquad.hpp"
#include "quillet/dsp/parametric_eq.hpp"
#include "quillet/testing/signals.hpp"

using namespace quillet::dsp;
using quillet::settings::ParametricEqConfig;
using cd = std::complex<double>;

namespace {

constexpr double kPi = std::numbers::pi;

// The analog prototypes the bilinear-transform designs come from, evaluated at
// the pre-warped frequency: for a digital filter tuned to f0, the response at f
// equals the prototype's at s = j·tan(πf/fs)/tan(πf0/fs). An independent
// statement of what each design must do.
double prototype_db(BiquadType type, double fs, double f0, double q, double gain_db, double f) {
    // Pre-warped normalised frequency: at f = f0 the ratio is 1, so s = j, the prototype's corner.
    const cd s(0.0, std::tan(kPi * f / fs) / std::tan(kPi * f0 / fs));
    // A is the square root of the linear gain, so shelves and peaks reach gain_db in full; for
    // example, gain 6 dB gives A ≈ 1.413 and A² ≈ 1.995.
    const double A = std::pow(10.0, gain_db / 40.0);
    cd h;
    switch (type) {
        case BiquadType::LowPass:
            h = 1.0 / (s * s + s / q + 1.0);
            break;
        case BiquadType::HighPass:
            h = s * s / (s * s + s / q + 1.0);
            break;
        case BiquadType::LowShelf:
            h = A * (s * s + std::sqrt(A) / q * s + A) / (A * s * s + std::sqrt(A) / q * s + 1.0);
            break;
        case BiquadType::HighShelf:
            h = A * (A * s * s + std::sqrt(A) / q * s + 1.0) / (s * s + std::sqrt(A) / q * s + A);
            break;
        case BiquadType::Peak:
            h = (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0);
            break;
    }
    return 20.0 * std::log10(std::abs(h));
}

// The measured response of whatever `run` does to an impulse, at f.
template <class Run>
std::vector<double> measured_db(Run run, double fs, const std::vector<double>& freqs,
                                std::size_t length = 1 << 15) {
    // A unit impulse goes into both channels, but only the left output is measured.
    std::vector<float> l(length, 0.0f), r(length, 0.0f);
    l[0] = r[0] = 1.0f;
    run(l, r);
    std::vector<double> out;
    for (double f : freqs) {
        cd acc = 0;
        for (std::size_t n = 0; n < length; ++n) {
            // A single-bin DFT at f rather than an FFT, so any frequency can be probed. The
            // 32768-sample default lets the impulse response decay before the window ends.
            acc += static_cast<double>(l[n]) * std::polar(1.0, -2.0 * kPi * f * n / fs);
        }
        out.push_back(20.0 * std::log10(std::abs(acc)));
    }
    return out;
}

std::vector<double> log_freqs(double lo, double hi, int count) {
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back(lo * std::pow(hi / lo, i / (count - 1.0)));
    return f;
}

void expect_close_db(double got, double want, const std::string& what) {
    // Single-precision coefficients round the response by about 0.1 % of the
    // larger of the level and unity gain.
    const double g = std::pow(10.0, got / 20.0), w = std::pow(10.0, want / 20.0);
    // Compared in linear amplitude: the tolerance is 2e-3 absolute below unity gain and 0.2 %
    // above it. For example, want −15 dB (w ≈ 0.178) allows ±0.002.
    EXPECT_NEAR(g, w, 2e-3 * std::max(1.0, w)) << what << ": " << got << " dB, want " << want;
}

}  // namespace

TEST(Biquad, DesignsMatchTheirAnalogPrototypes) {
    struct Case {
        BiquadType type;
        double fs, f0, q, gain;
    };
    // Each case gives the type, sample rate, corner frequency, Q and gain in dB. Cases include
    // corners near Nyquist (15 kHz at 44.1 kHz, 3 kHz at 8 kHz) and cuts as well as boosts.
    const Case cases[] = {
        {BiquadType::LowPass, 48000, 1000, 0.707, 0},
        {BiquadType::LowPass, 44100, 15000, 2.0, 0},
        {BiquadType::HighPass, 48000, 80, 0.707, 0},
        {BiquadType::HighPass, 96000, 5000, 0.5, 0},
        {BiquadType::LowShelf, 48000, 120, 0.707, 6},
        {BiquadType::LowShelf, 44100, 300, 0.707, -12},
        {BiquadType::HighShelf, 48000, 8000, 0.707, 4},
        {BiquadType::HighShelf, 48000, 3000, 0.707, -9},
        {BiquadType::Peak, 48000, 1000, 1.0, 9},
        {BiquadType::Peak, 48000, 250, 4.0, -15},
        {BiquadType::Peak, 8000, 3000, 0.3, 3},
    };
    for (const auto& c : cases) {
        Biquad b;
        design_biquad(b, c.type, static_cast<float>(c.fs), static_cast<float>(c.f0),
                      static_cast<float>(c.q), static_cast<float>(c.gain));
        ASSERT_TRUE(b.enabled);
        // The sweep stops at 0.49 × fs, just under Nyquist, where tan in the prototype's s grows
        // without bound.
        const auto freqs = log_freqs(20.0, 0.49 * c.fs, 36);
        const auto got = measured_db([&](auto& l, auto& r) { b.process(l, r); }, c.fs, freqs);
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            expect_close_db(got[i], prototype_db(c.type, c.fs, c.f0, c.q, c.gain, freqs[i]),
                            "type " + std::to_string(static_cast<int>(c.type)) + " f0 " +
                                std::to_string(c.f0) + " at " + std::to_string(freqs[i]));
        }
    }
}

TEST(Biquad, DesignClampsAndPassThrough) {
    const auto coeffs = [](BiquadType t, float fs, float f, float q, float g) {
        Biquad b;
        // A nonzero state word checks that design_biquad writes only the coefficients and the
        // enabled flag.
        b.z1_left = 0.25f;  // state words are never touched by a design
        design_biquad(b, t, fs, f, q, g);
        EXPECT_EQ(b.z1_left, 0.25f);
        return b;
    };
    const auto same = [](const Biquad& a, const Biquad& b) {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2 &&
               a.enabled == b.enabled;
    };
    // Pass-through cases.
    for (const Biquad& b : {coeffs(BiquadType::LowPass, 0.0f, 1000, 1, 0),
                            coeffs(BiquadType::Peak, 48000, 1000, 1, 0.009f),
                            coeffs(BiquadType::LowShelf, 48000, 1000, 1, -0.009f),
                            coeffs(BiquadType::HighShelf, 48000, 1000, 1, NAN)}) {
        // Pass-through means b0 = 1 and a1 = 0 with the section disabled. It applies at a zero
        // sample rate, at gains of ±0.009 dB for the gain-based types, and at a NaN gain.
        EXPECT_FALSE(b.enabled);
        EXPECT_EQ(b.b0, 1.0f);
        EXPECT_EQ(b.a1, 0.0f);
    }
    // 0.01 dB already enables the section, so the cut-off lies between 0.009 and 0.01 dB.
    EXPECT_TRUE(coeffs(BiquadType::Peak, 48000, 1000, 1, 0.01f).enabled);
    // Frequencies act as 10 Hz .. 0.495 × rate; Q as at least 0.1.
    EXPECT_TRUE(same(coeffs(BiquadType::Peak, 48000, 30000, 1, 6),
                     coeffs(BiquadType::Peak, 48000, 23760, 1, 6)));
    // 30000 Hz at 48000 Hz (just above) behaves as 0.495 × 48000 = 23760 Hz, and 3 Hz here as the
    // 10 Hz floor.
    EXPECT_TRUE(same(coeffs(BiquadType::HighPass, 48000, 3, 1, 0),
                     coeffs(BiquadType::HighPass, 48000, 10, 1, 0)));
    // Q values of zero and below are both treated as 0.1.
    EXPECT_TRUE(same(coeffs(BiquadType::Peak, 48000, 1000, 0, 6),
                     coeffs(BiquadType::Peak, 48000, 1000, 0.1f, 6)));
    EXPECT_TRUE(same(coeffs(BiquadType::Peak, 48000, 1000, -3, 6),
                     coeffs(BiquadType::Peak, 48000, 1000, 0.1f, 6)));
}

namespace {

// Every band is enabled with a nonzero setting: high-pass 60 Hz, low shelf +4 dB at 150 Hz, mid −6
// dB at 2500 Hz with Q 2, high shelf +3 dB at 9 kHz, low-pass 16 kHz.
ParametricEqConfig busy_eq() {
    ParametricEqConfig c;
    c.enabled = true;
    c.high_pass_hz = 60;
    c.low_freq_hz = 150;
    c.low_gain_db = 4;
    c.mid_freq_hz = 2500;
    c.mid_gain_db = -6;
    c.mid_q = 2;
    c.high_freq_hz = 9000;
    c.high_gain_db = 3;
    c.low_pass_hz = 16000;
    return c;
}

}  // namespace

TEST(ParametricEq, ChainIsTheProductOfItsFiveBands) {
    const double fs = 48000;
    ParametricEq eq;
    const auto c = busy_eq();
    eq.update(c, static_cast<float>(fs));
    for (const auto& b : eq.bands())
        EXPECT_TRUE(b.enabled);
    const auto freqs = log_freqs(20, 22000, 40);
    const auto got = measured_db([&](auto& l, auto& r) { eq.process(l, r); }, fs, freqs);
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const double f = freqs[i];
        // Responses of filters in series multiply, so their dB values add. The reference uses Q
        // 0.707 for every band except the mid band, whose Q comes from the config.
        const double want = prototype_db(BiquadType::HighPass, fs, 60, 0.707, 0, f) +
                            prototype_db(BiquadType::LowShelf, fs, 150, 0.707, 4, f) +
                            prototype_db(BiquadType::Peak, fs, 2500, 2, -6, f) +
                            prototype_db(BiquadType::HighShelf, fs, 9000, 0.707, 3, f) +
                            prototype_db(BiquadType::LowPass, fs, 16000, 0.707, 0, f);
        expect_close_db(got[i], want, "at " + std::to_string(f));
    }
}

TEST(ParametricEq, BandSwitchingRules) {
    struct Case {
        float high_pass, low_pass;
        bool high_on, low_on;
    };
    // At 48000 Hz, a high-pass at 22 Hz or below and a low-pass at 19800 Hz or above stay off,
    // while 22.01 and 19799 switch on; −5 and 1e9 stay off.
    const Case cases[] = {
        {20, 20000, false, false},
        {22, 19800, false, false},
        {22.01f, 19799, true, true},
        {-5, 1e9f, false, false},
    };
    for (const auto& c : cases) {
        ParametricEqConfig cfg;
        cfg.enabled = true;
        cfg.high_pass_hz = c.high_pass;
        cfg.low_pass_hz = c.low_pass;
        ParametricEq eq;
        eq.update(cfg, 48000);
        EXPECT_EQ(eq.bands()[0].enabled, c.high_on) << c.high_pass;
        EXPECT_EQ(eq.bands()[4].enabled, c.low_on) << c.low_pass;
        // Only the two pass filters are set, so the shelf and mid bands (indices 1 to 3) stay off
        // with the config's remaining defaults.
        EXPECT_FALSE(eq.bands()[1].enabled);
        EXPECT_FALSE(eq.bands()[2].enabled);
        EXPECT_FALSE(eq.bands()[3].enabled);
    }
}

TEST(ParametricEq, DisabledOrDefaultsPassBitForBit) {
    const auto input = quillet::testing::white_noise(4096, 0.8f, 3);
    for (bool enabled : {false, true}) {
        ParametricEqConfig cfg;  // defaults: every band off
        cfg.enabled = enabled;
        ParametricEq eq;
        // The busy config is applied first so the second update must switch designed bands back
        // off, not just start from fresh ones.
        eq.update(busy_eq(), 48000);  // designed bands must be undone by the update
        eq.update(cfg, 48000);
        auto l = input, r = input;
        eq.process(l, r);
        EXPECT_EQ(l, input);
        EXPECT_EQ(r, input);
    }
}

TEST(ParametricEq, UpdatesKeepStateAndSkipWhenNothingChanged) {
    ParametricEq eq;
    auto cfg = busy_eq();
    eq.update(cfg, 48000);
    auto l = quillet::testing::white_noise(1000, 0.5f, 1), r = l;
    eq.process(l, r);
    const auto state = eq.bands()[2];
    // The state must be nonzero, or the later checks that state is kept would pass trivially.
    ASSERT_NE(state.z1_left, 0.0f);

    // Same settings within 0.1 Hz: nothing is recomputed, not even the rate.
    eq.update(cfg, 48000.05f);
    // 48000.05 differs by 0.05 Hz, under the 0.1 Hz threshold, so the stored rate stays exactly
    // 48000.
    EXPECT_EQ(eq.rate(), 48000.0f);
    // 0.1 Hz or more recomputes.
    eq.update(cfg, 48000.1f);
    EXPECT_EQ(eq.rate(), 48000.1f);

    // A gain change redesigns the coefficients and keeps every state word.
    cfg.mid_gain_db = 8;
    eq.update(cfg, 48000.1f);
    EXPECT_NE(eq.bands()[2].b0, state.b0);
    EXPECT_EQ(eq.bands()[2].z1_left, state.z1_left);
    EXPECT_EQ(eq.bands()[2].z2_right, state.z2_right);

    // Disabling makes pass-throughs but keeps the state words too.
    cfg.enabled = false;
    eq.update(cfg, 48000.1f);
    EXPECT_FALSE(eq.bands()[2].enabled);
    EXPECT_EQ(eq.bands()[2].z1_left, state.z1_left);

    eq.reset_signal_state();
    for (const auto& b : eq.bands()) {
        EXPECT_EQ(b.z1_left, 0.0f);
        EXPECT_EQ(b.z2_left, 0.0f);
        EXPECT_EQ(b.z1_right, 0.0f);
        EXPECT_EQ(b.z2_right, 0.0f);
    }
}

// One bad sample turns into a bad output sample, not a filter stuck on NaN.
TEST(ParametricEq, RecoversFromNonFiniteInput) {
    // Each kind of bad value is placed once, at sample 100 of the left channel only.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        ParametricEq eq;
        eq.update(busy_eq(), 48000);
        auto l = quillet::testing::sine(8192, 440, 48000), r = l;
        auto ref_l = l, ref_r = r;
        ParametricEq ref;
        ref.update(busy_eq(), 48000);
        l[100] = bad;
        eq.process(l, r);
        ref.process(ref_l, ref_r);
        // The filter state was dropped at the bad sample; after the transient
        // of that reset dies away, the output follows the clean reference.
        for (std::size_t i = 6000; i < l.size(); ++i) {
            ASSERT_TRUE(std::isfinite(l[i])) << i;
            ASSERT_NEAR(l[i], ref_l[i], 1e-3f) << i;
        }
        // The right channel never saw the bad sample, so it must match bit for bit; the channels
        // do not share state.
        EXPECT_EQ(r, ref_r);
    }
}

// Sections in series give exactly what the transposed direct form computes
// section after section, sample by sample, for any number of sections and any
// block length (the cascade works on several sections at once internally).
TEST(Biquad, CascadeEqualsSectionsOneAfterAnother) {
    // The reference runs each section over the whole buffer in turn, left and right separately, in
    // transposed direct form. State words below 1e-24 in magnitude, or non-finite, are set to
    // zero, which is how a NaN is kept from persisting.
    const auto reference = [](std::vector<Biquad>& secs, std::vector<float>& l,
                              std::vector<float>& r) {
        const auto flush = [](float z) {
            return std::fabs(z) >= 1e-24f && std::isfinite(z) ? z : 0.0f;
        };
        for (auto& s : secs) {
            for (std::size_t i = 0; i < l.size(); ++i) {
                for (auto [x, z1, z2] :
                     {std::tuple<float*, float*, float*>{&l[i], &s.z1_left, &s.z2_left},
                      std::tuple<float*, float*, float*>{&r[i], &s.z1_right, &s.z2_right}}) {
                    const float in = *x;
                    const float y = s.b0 * in + *z1;
                    *z1 = flush(s.b1 * in - s.a1 * y + *z2);
                    *z2 = flush(s.b2 * in - s.a2 * y);
                    *x = y;
                }
            }
        }
    };
    const BiquadType types[] = {BiquadType::HighPass,  BiquadType::LowShelf, BiquadType::Peak,
                                BiquadType::HighShelf, BiquadType::LowPass,  BiquadType::Peak,
                                BiquadType::LowPass};
    for (std::size_t count = 1; count <= 7; ++count) {
        for (std::size_t block : {0u, 1u, 3u, 64u, 509u}) {
            std::vector<Biquad> a(count);
            for (std::size_t k = 0; k < count; ++k) {
                // Corners are 100 · (k+1)² Hz, from 100 up to 4900 Hz. Gains alternate: −7 dB for
                // even k and +5 dB for odd k.
                design_biquad(a[k], types[k], 48000, 100.0f * static_cast<float>(k + 1) * (k + 1),
                              0.8f, k % 2 ? 5.0f : -7.0f);
            }
            // An untouched copy of the sections and their state, for the reference path.
            auto b = a;
            std::vector<Biquad*> ptrs;
            for (auto& s : a)
                ptrs.push_back(&s);
            auto l = quillet::testing::white_noise(1500, 0.7f, static_cast<unsigned>(count)),
                 r = quillet::testing::white_noise(1500, 0.7f, 99);
            // The NaN sits at sample 700, so with blocks of 509 it lands in the second block and
            // checks that a reset inside the cascade matches the reference's.
            l[700] = NAN;  // a bad sample on the way, in one channel
            auto rl = l, rr = r;
            // Zero-length spans must leave both the samples and the state alone. The expected
            // buffers are taken as they are, and b's untouched state is compared below.
            if (block == 0) {
                process_cascade(ptrs, std::span<float>(l.data(), 0), std::span<float>(r.data(), 0));
                rl = l;
                rr = r;
            } else {
                for (std::size_t pos = 0; pos < l.size(); pos += block) {
                    const std::size_t m = std::min(block, l.size() - pos);
                    process_cascade(ptrs, std::span(l).subspan(pos, m),
                                    std::span(r).subspan(pos, m));
                }
                reference(b, rl, rr);
            }
            for (std::size_t i = 0; i < l.size(); ++i) {
                // NaN never compares equal, so a NaN in both outputs at the same sample counts as
                // a match.
                ASSERT_TRUE(l[i] == rl[i] || (std::isnan(l[i]) && std::isnan(rl[i])))
                    << count << " sections, blocks of " << block << ", sample " << i;
                ASSERT_EQ(r[i], rr[i])
                    << count << " sections, blocks of " << block << ", sample " << i;
            }
            // After all blocks, the cascade's state words must equal the reference's, so
            // processing can continue across calls.
            for (std::size_t k = 0; k < count; ++k) {
                EXPECT_EQ(a[k].z1_left, b[k].z1_left);
                EXPECT_EQ(a[k].z2_right, b[k].z2_right);
            }
        }
    }
}
