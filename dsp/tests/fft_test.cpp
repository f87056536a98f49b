/*
 * Checks the FFT plans against a direct double-precision DFT, for forward and inverse complex
 * transforms in place and out of place, and for the real forward and inverse pair. Sizes include
 * powers of two and other sizes. Plans come from FftPlan::get, which returns a plan that tests
 * false for invalid requests such as size 0 or an in-place real transform. FftBuffer storage
 * starts zeroed. No transform is normalised, so a real round trip returns n times its input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "quillet/dsp/fft.hpp"

using quillet::dsp::Complex;
using quillet::dsp::FftBuffer;
using quillet::dsp::FftKind;
using quillet::dsp::FftPlacement;
using quillet::dsp::FftPlan;

namespace {

// Sign -1 gives the forward transform and +1 the inverse, both without 1/n scaling. Reducing k·j
// modulo n keeps the phase argument small: for n = 1000 and k = j = 999, 998001 becomes 1, a phase
// of 2π/1000.
std::vector<std::complex<double>> naive_dft(const std::vector<std::complex<double>>& x, int sign) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> acc = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double ph = sign * 2.0 * std::numbers::pi * static_cast<double>((k * j) % n) /
                              static_cast<double>(n);
            acc += x[j] * std::complex<double>(std::cos(ph), std::sin(ph));
        }
        out[k] = acc;
    }
    return out;
}

// The output is repeatable for a given seed. With real set, every imaginary part is zero, as the
// real transforms need.
std::vector<std::complex<double>> random_signal(std::size_t n, bool real, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<std::complex<double>> x(n);
    for (auto& v : x)
        v = {d(rng), real ? 0.0 : d(rng)};
    return x;
}

}  // namespace

// Every kind and placement against a direct DFT, unnormalised, for powers of
// two and other sizes.
TEST(Fft, MatchesDirectTransform) {
    for (std::size_t n : {1u, 2u, 12u, 256u, 1000u, 2048u}) {
        // The float error grows with size, so the bound does too: n = 256 gives 2e-6 × 16 × 9 +
        // 1e-6 ≈ 2.89e-4, and n = 1 gives 3e-6.
        const double tol = 2e-6 * std::sqrt(static_cast<double>(n)) * std::log2(2.0 * n) + 1e-6;
        for (auto kind : {FftKind::ComplexForward, FftKind::ComplexInverse}) {
            for (auto placement : {FftPlacement::InPlace, FftPlacement::OutOfPlace}) {
                // Seeding with n gives every kind and placement of one size the same input.
                const auto x = random_signal(n, false, static_cast<unsigned>(n));
                const auto want = naive_dft(x, kind == FftKind::ComplexForward ? -1 : 1);
                const auto plan = FftPlan::get(kind, n, placement);
                ASSERT_TRUE(plan);
                FftBuffer<Complex> in(n), out(n);
                for (std::size_t i = 0; i < n; ++i)
                    in[i] = Complex(x[i]);
                if (placement == FftPlacement::InPlace) {
                    plan.execute(in.data());
                } else {
                    plan.execute(in.data(), out.data());
                }
                // An in-place plan leaves its result in the input buffer.
                const auto& got = placement == FftPlacement::InPlace ? in : out;
                for (std::size_t k = 0; k < n; ++k) {
                    ASSERT_NEAR(got[k].real(), want[k].real(), tol) << n << " bin " << k;
                    ASSERT_NEAR(got[k].imag(), want[k].imag(), tol) << n << " bin " << k;
                }
            }
        }
        // Real forward, then back through the complex-to-real inverse.
        const auto x = random_signal(n, true, 7);
        const auto want = naive_dft(x, -1);
        const auto fwd = FftPlan::get(FftKind::RealForward, n, FftPlacement::OutOfPlace);
        const auto inv = FftPlan::get(FftKind::RealInverse, n, FftPlacement::OutOfPlace);
        ASSERT_TRUE(fwd && inv);
        FftBuffer<float> time(n), back(n);
        // The real forward transform yields only the n/2 + 1 non-redundant bins, for example 7 for
        // n = 12 and 1 for n = 1.
        FftBuffer<Complex> spectrum(n / 2 + 1);
        for (std::size_t i = 0; i < n; ++i)
            time[i] = static_cast<float>(x[i].real());
        fwd.execute(time.data(), spectrum.data());
        for (std::size_t k = 0; k <= n / 2; ++k) {
            ASSERT_NEAR(spectrum[k].real(), want[k].real(), tol) << n << " bin " << k;
            ASSERT_NEAR(spectrum[k].imag(), want[k].imag(), tol) << n << " bin " << k;
        }
        inv.execute(spectrum.data(), back.data());
        for (std::size_t i = 0; i < n; ++i) {
            // The round trip scales by n and allows four times the per-bin tolerance.
            ASSERT_NEAR(back[i], static_cast<double>(n) * x[i].real(), tol * 4)
                << n << " sample " << i;
        }
    }
}

TEST(Fft, PlansAreSharedAndInvalidRequestsAreEmpty) {
    const auto a = FftPlan::get(FftKind::ComplexForward, 512);
    const auto b = FftPlan::get(FftKind::ComplexForward, 512);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.size(), 512u);
    EXPECT_FALSE(FftPlan::get(FftKind::ComplexForward, 0));
    // Real transforms are only planned out of place, so this in-place request returns an empty
    // plan.
    EXPECT_FALSE(FftPlan::get(FftKind::RealForward, 64, FftPlacement::InPlace));
    FftBuffer<float> empty;
    EXPECT_EQ(empty.size(), 0u);
    FftBuffer<Complex> zeroed(17);
    for (const auto& v : zeroed)
        EXPECT_EQ(v, Complex(0.0f, 0.0f));
}

// Planning from several threads at once while others execute a shared plan:
// the planner is serialised by the cache and execution needs no lock.
TEST(Fft, ConcurrentPlanningAndExecution) {
    const std::size_t n = 1024;
    const auto shared = FftPlan::get(FftKind::ComplexForward, n);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the counts need no lock.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            FftBuffer<Complex> buf(n);
            for (int round = 0; round < 50; ++round) {
                if (t % 2 == 0) {
                    // Even threads request sizes 64, 80, … 848, most of them not yet planned,
                    // while odd threads execute the shared plan.
                    const auto p = FftPlan::get(FftKind::ComplexInverse,
                                                64u + 16u * static_cast<unsigned>(round));
                    if (!p)
                        ++failures[static_cast<std::size_t>(t)];
                } else {
                    for (std::size_t i = 0; i < n; ++i)
                        buf[i] = Complex(1.0f, 0.0f);
                    shared.execute(buf.data());
                    // An all-ones input transforms to n in bin 0 and zero in every other bin. Bins
                    // 0 and 1 are checked.
                    if (std::abs(buf[0].real() - static_cast<float>(n)) > 1e-3f ||
                        std::abs(buf[1]) > 1e-3f) {
                        ++failures[static_cast<std::size_t>(t)];
                    }
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}
