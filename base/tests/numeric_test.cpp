/*
 * Checks saturating and checked 64-bit unsigned arithmetic, and saturating_cast from floating
 * point, at the edges of each range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quillet/base/numeric.hpp"

using namespace quillet::base;

TEST(Numeric, SaturatingFrameArithmetic) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(sat_add(max - 1, 5), max);
    EXPECT_EQ(sat_add(3, 4), 7u);
    EXPECT_EQ(sat_sub(3, 5), 0u);
    // max/2 times 3 is about 1.5 × max, so the product clamps to max.
    EXPECT_EQ(sat_mul(max / 2, 3), max);
    EXPECT_FALSE(checked_add(max, 1));
    EXPECT_EQ(*checked_add(max - 1, 1), max);
    // 2^40 × 2^30 = 2^70 exceeds 2^64, so no value is returned.
    EXPECT_FALSE(checked_mul(1ull << 40, 1ull << 30));
}

TEST(Numeric, SaturatingCastMapsNanAndInfinity) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(saturating_cast<std::int64_t>(std::nan("")), 0);
    EXPECT_EQ(saturating_cast<std::int64_t>(inf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturating_cast<std::int64_t>(-inf), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturating_cast<std::uint64_t>(-3.5), 0u);
    EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
    // As a float this literal rounds to 2^32, just past the uint32 range, so it saturates to the
    // maximum.
    EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.9f), 4294967295u);
    // Conversion truncates toward zero: -2.9 becomes -2, not -3.
    EXPECT_EQ(saturating_cast<int>(-2.9), -2);
    EXPECT_EQ(saturating_cast<std::size_t>(std::nanf("")), 0u);
}
