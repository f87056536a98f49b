// The rules every mix of the project follows, live or offline: volume
// automation, track gain and pan, and the soft clip at the end of the chain.
// Playback and export share these functions so that an export sounds exactly
// like playback.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "quillet/core/track.hpp"

namespace quillet::core {

// Automation at or below this is silence; above kAutomationMaxDb it is capped.
inline constexpr float kAutomationSilenceDb = -59.5f;

// The automation gain in dB at timeline frame `position`: the first point's
// value before it, the last point's value at or after it, linear in dB between.
// `points` must be sorted by frame and not empty.
float automation_gain_db(std::span<const AutomationPoint> points, std::uint64_t position) noexcept;

// The linear factor of an automation gain: 0 at or below -59.5 dB, at most +12 dB.
inline float automation_factor(float gain_db) noexcept {
    if (!(gain_db > kAutomationSilenceDb))
        return 0.0f;
    return std::pow(10.0f, std::fmin(gain_db, kAutomationMaxDb) * 0.05f);
}

// Multiplies the first n frames of both channels by the automation at positions
// first_position, first_position + 1, ... Nothing happens without points.
// Allocates nothing.
void apply_volume_automation(std::span<const AutomationPoint> points, std::uint64_t first_position,
                             float* left, float* right, std::size_t n) noexcept;

struct StereoGains {
    float left = 1.0f;
    float right = 1.0f;
};

// A track's gain and pan as two factors. Pan is a balance: only the side away
// from it is attenuated, by cos(|pan| x pi/2); pan is clamped to -1..+1.
StereoGains track_gains(float gain_db, float pan) noexcept;

// |x| <= 0.995 passes; above, the excess is bent by tanh so that no output
// exceeds 1.0 in magnitude. NaN stays NaN.
inline float soft_clip(float x) noexcept {
    constexpr float kKnee = 0.995f;
    constexpr float kRoom = 0.004999995f;
    const float a = std::fabs(x);
    if (!(a > kKnee))
        return x;
    return std::copysign(kKnee + kRoom * std::tanh((a - kKnee) / kRoom), x);
}

// soft_clip over the first n samples of both channels.
void soft_clip_in_place(float* left, float* right, std::size_t n) noexcept;

}  // namespace quillet::core
