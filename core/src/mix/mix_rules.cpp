// Called on the mixer thread as well as by offline renders: no allocation.
#include "quillet/core/mix_rules.hpp"

#include <algorithm>

#include "quillet/dsp/level.hpp"

namespace quillet::core {
namespace {

// pi/2 as the 32-bit float the pan law uses.
constexpr float kHalfPi = 1.5707964f;

// Index of the last point whose frame is <= position (points not empty and the
// first frame <= position).
std::size_t point_at_or_before(std::span<const AutomationPoint> points,
                               std::uint64_t position) noexcept {
    const auto it =
        std::upper_bound(points.begin(), points.end(), position,
                         [](std::uint64_t p, const AutomationPoint& a) { return p < a.frame; });
    return static_cast<std::size_t>(it - points.begin()) - 1;
}

float interpolate(const AutomationPoint& prev, const AutomationPoint& next,
                  std::uint64_t position) noexcept {
    const std::uint64_t width = std::max<std::uint64_t>(next.frame - prev.frame, 1);
    const double t = static_cast<double>(position - prev.frame) / static_cast<double>(width);
    return prev.gain_db + (next.gain_db - prev.gain_db) * static_cast<float>(t);
}

void scale(float* left, float* right, std::size_t n, float factor) noexcept {
#pragma omp simd
    for (std::size_t j = 0; j < n; ++j) {
        left[j] *= factor;
        right[j] *= factor;
    }
}

}  // namespace

float automation_gain_db(std::span<const AutomationPoint> points, std::uint64_t position) noexcept {
    if (position < points.front().frame)
        return points.front().gain_db;
    if (position >= points.back().frame)
        return points.back().gain_db;
    const std::size_t i = point_at_or_before(points, position);
    return interpolate(points[i], points[i + 1], position);
}

void apply_volume_automation(std::span<const AutomationPoint> points, std::uint64_t first_position,
                             float* left, float* right, std::size_t n) noexcept {
    if (points.empty() || n == 0)
        return;
    std::size_t j = 0;
    // Before the first point: its value, one factor for the whole stretch.
    if (first_position < points.front().frame) {
        const std::uint64_t until = points.front().frame - first_position;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(until, n));
        scale(left, right, count, automation_factor(points.front().gain_db));
        j = count;
    }
    if (j == n)
        return;
    std::size_t i = point_at_or_before(points, first_position + j);
    while (j < n) {
        const std::uint64_t position = first_position + j;
        if (i + 1 >= points.size()) {
            // At or after the last point: constant to the end of the block.
            scale(left + j, right + j, n - j, automation_factor(points.back().gain_db));
            return;
        }
        const AutomationPoint& prev = points[i];
        const AutomationPoint& next = points[i + 1];
        if (position >= next.frame) {
            ++i;
            continue;
        }
        // A ramp between two points: every frame its own factor.
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(next.frame - position, n - j));
        if (prev.gain_db == next.gain_db) {
            scale(left + j, right + j, count, automation_factor(prev.gain_db));
        } else {
            for (std::size_t k = 0; k < count; ++k) {
                const float f = automation_factor(interpolate(prev, next, position + k));
                left[j + k] *= f;
                right[j + k] *= f;
            }
        }
        j += count;
    }
}

StereoGains track_gains(float gain_db, float pan) noexcept {
    const float g = dsp::db_to_gain(gain_db);
    const float p = std::clamp(pan, -1.0f, 1.0f);
    if (p > 0.0f)
        return {g * std::cos(p * kHalfPi), g};
    if (p < 0.0f)
        return {g, g * std::cos(-p * kHalfPi)};
    return {g, g};
}

void soft_clip_in_place(float* left, float* right, std::size_t n) noexcept {
    for (std::size_t j = 0; j < n; ++j) {
        left[j] = soft_clip(left[j]);
        right[j] = soft_clip(right[j]);
    }
}

}  // namespace quillet::core
