// How a track's level settings scale its audio: volume automation, track gain
// and balance. A stand-in for the mix's shared rules until they land, kept in
// its own namespace so the two never meet.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "quillet/core/track.hpp"

namespace quillet::core::interim {

// At or below this the automation curve silences the track.
inline constexpr float kAutomationSilenceDb = -59.5f;

// The curve's gain in dB at `frame`: the first point's gain before it, the
// last point's from it on, linear in dB between points (the fraction in double
// precision, the interpolation in single). `points` is sorted by frame and not
// empty.
float automation_gain_db_at(std::span<const AutomationPoint> points, std::uint64_t frame) noexcept;

// 0 at or below -59.5 dB, else 10^(min(dB, 12) / 20).
inline float automation_factor(float gain_db) noexcept {
    if (gain_db <= kAutomationSilenceDb)
        return 0.0f;
    const float g = gain_db < core::kAutomationMaxDb ? gain_db : core::kAutomationMaxDb;
    return std::pow(10.0f, g / 20.0f);
}

// 0 at or below -120 dB, else 10^(dB / 20).
inline float track_gain_factor(float gain_db) noexcept {
    if (gain_db <= -120.0f)
        return 0.0f;
    return std::pow(10.0f, gain_db / 20.0f);
}

struct BalanceFactors {
    float left = 1.0f;
    float right = 1.0f;
};

// Balance law: only the side away from the pan is attenuated, by cos(|p| pi/2).
inline BalanceFactors balance_factors(float pan) noexcept {
    constexpr float kHalfPi = 1.5707964f;
    // A NaN pan is centred (neither comparison holds).
    const float p = pan > 1.0f ? 1.0f : (pan < -1.0f ? -1.0f : pan);
    BalanceFactors f;
    if (p > 0.0f)
        f.left = std::cos(p * kHalfPi);
    else if (p < 0.0f)
        f.right = std::cos(-p * kHalfPi);
    return f;
}

// Multiplies frames [0, n) of both channels by the automation factor at
// timeline frames first_frame + i. `points` must not be empty.
void apply_volume_automation(std::span<const AutomationPoint> points, std::uint64_t first_frame,
                             std::span<float> left, std::span<float> right) noexcept;

}  // namespace quillet::core::interim
