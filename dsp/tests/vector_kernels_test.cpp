/*
 * Checks each kernel set from supported_vector_kernels against plain double-precision loops over
 * seeded white noise, at every length from 0 to 257 listed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillet/testing/signals.hpp"
#include "vector_kernels.hpp"

using quillet::dsp::detail::supported_vector_kernels;
using quillet::dsp::detail::VectorKernels;

// Every kernel set the processor runs agrees with plain loops, for lengths with
// and without a tail past the vector width.
TEST(VectorKernels, MatchPlainLoops) {
    const std::vector<float> a = quillet::testing::white_noise(300, 1.0f, 1);
    // b holds 1200 samples so blend4's fourth row (900 + 257) and dot2's shifted read b[i + 1]
    // stay in range.
    const std::vector<float> b = quillet::testing::white_noise(1200, 1.0f, 2);
    for (const VectorKernels* k : supported_vector_kernels()) {
        // Lengths around 8 and 32 cover empty input, exact multiples and leftover tails.
        for (std::size_t n : {0u, 1u, 7u, 8u, 31u, 32u, 33u, 128u, 257u}) {
            double d = 0, d1 = 0, e = 0;
            for (std::size_t i = 0; i < n; ++i) {
                d += double(a[i]) * b[i];
                d1 += double(b[i + 1]) * b[i];
                e += double(b[i]) * b[i];
            }
            // Float error grows with length, so the bound scales: n = 257 allows about 2.58e-3.
            const double tol = 1e-5 * (1 + n);
            EXPECT_NEAR(k->dot(a.data(), b.data(), n), d, tol) << n;
            float o0 = 0, o1 = 0;
            // Both products share b as the second operand; the firsts are a and b shifted by one.
            k->dot2(a.data(), b.data() + 1, b.data(), n, &o0, &o1);
            EXPECT_NEAR(o0, d, tol) << n;
            EXPECT_NEAR(o1, d1, tol) << n;
            float c = 0, en = 0;
            k->cross_energy(a.data(), b.data(), n, &c, &en);
            EXPECT_NEAR(c, d, tol) << n;
            EXPECT_NEAR(en, e, tol) << n;
            const float w[4] = {0.25f, -0.5f, 1.5f, 0.125f};
            std::vector<float> out(n);
            // 300 is the stride between the four weighted rows of b.
            k->blend4(b.data(), 300, w, out.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                const float want =
                    w[0] * b[i] + w[1] * b[300 + i] + w[2] * b[600 + i] + w[3] * b[900 + i];
                ASSERT_NEAR(out[i], want, 1e-6) << n << " " << i;
            }
        }
    }
}
