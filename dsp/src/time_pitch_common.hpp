// What time_stretch and varispeed share: the clamp of their factor and the
// copy they return when it is (almost) 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "quillet/dsp/time_pitch.hpp"

namespace quillet::dsp::detail {

// The factor widened and clamped to 0.25..4. A NaN is no request to change
// anything and counts as 1.
inline double clamp_time_factor(float factor) noexcept {
    const double f = static_cast<double>(factor);
    if (std::isnan(f))
        return 1.0;
    return std::clamp(f, 0.25, 4.0);
}

inline bool is_unity_factor(double f) noexcept {
    return std::fabs(f - 1.0) < 1e-4;
}

inline StereoSamples copy_frames(std::span<const float> left, std::span<const float> right,
                                 std::size_t n) {
    return {std::vector<float>(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n)),
            std::vector<float>(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n))};
}

}  // namespace quillet::dsp::detail
