// Signed frame arithmetic of the timeline's drags. Positions are unsigned
// 64-bit frames; a drag moves them by a signed delta. Every result saturates at
// 0 and at the largest frame, and a time that is not a number moves nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "quillet/base/numeric.hpp"

namespace quillet::ui {

// base + delta, within 0 .. the largest frame.
constexpr std::uint64_t offset_frame(std::uint64_t base, std::int64_t delta) {
    if (delta >= 0)
        return base::sat_add(base, static_cast<std::uint64_t>(delta));
    // The magnitude of the most negative value does not fit an int64.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    return base::sat_sub(base, magnitude);
}

// a − b as a signed delta, saturating at the int64 limits.
constexpr std::int64_t frame_difference(std::uint64_t a, std::uint64_t b) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (a >= b) {
        const std::uint64_t d = a - b;
        return d > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(d);
    }
    const std::uint64_t d = b - a;
    return d > kMax ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(d);
}

// round(seconds × rate) as a signed frame delta: halves away from zero,
// saturating, and 0 for a time that is not a number.
inline std::int64_t seconds_to_frame_delta(double seconds, double rate) {
    return base::saturating_cast<std::int64_t>(std::round(seconds * rate));
}

}  // namespace quillet::ui
