// Volume automation as a gain factor: the level in dB is interpolated linearly
// between the points (held before the first and after the last), silence at or
// below -59.5 dB, at most +12 dB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "quillet/core/track.hpp"
#include "quillet/dsp/level.hpp"

namespace quillet::engine {

// The level of the points (sorted by frame, not empty) at timeline frame p.
inline float automation_level_db(std::span<const core::AutomationPoint> points,
                                 std::uint64_t p) noexcept {
    if (p < points.front().frame)
        return points.front().gain_db;
    if (p >= points.back().frame)
        return points.back().gain_db;
    const auto next = std::upper_bound(
        points.begin(), points.end(), p,
        [](std::uint64_t f, const core::AutomationPoint& pt) { return f < pt.frame; });
    const auto& b = *next;
    const auto& a = *(next - 1);
    const double span = static_cast<double>(std::max<std::uint64_t>(b.frame - a.frame, 1));
    const auto t = static_cast<float>(static_cast<double>(p - a.frame) / span);
    return a.gain_db + (b.gain_db - a.gain_db) * t;
}

inline float automation_factor(float level_db) noexcept {
    if (level_db <= -59.5f)
        return 0.0f;
    return dsp::db_to_gain(std::min(level_db, 12.0f));
}

// Walks rising positions through the points without searching from the start
// every frame, and skips the power while the level holds still.
class AutomationCursor {
  public:
    explicit AutomationCursor(std::span<const core::AutomationPoint> points) noexcept
        : points_(points) {}

    float gain_at(std::uint64_t p) noexcept {
        const float level = automation_level_db(points_, p);
        if (level != last_level_ || !have_last_) {
            last_level_ = level;
            last_gain_ = automation_factor(level);
            have_last_ = true;
        }
        return last_gain_;
    }

  private:
    std::span<const core::AutomationPoint> points_;
    float last_level_ = 0.0f;
    float last_gain_ = 1.0f;
    bool have_last_ = false;
};

}  // namespace quillet::engine
