// Small numeric guards shared by the strip's blocks.
#pragma once

#include <cfloat>
#include <cmath>

namespace quillet::dsp {

// A recursive state word as it may be kept: values below 1e-24 in magnitude
// become 0 (they would decay into denormals, which are very slow on x86), and so
// do infinities and NaN, which would otherwise stay in the state for ever after
// one bad input sample. Written so NaN fails both comparisons.
inline float flush_state(float x) noexcept {
    const float a = std::fabs(x);
    return (a >= 1e-24f && a <= FLT_MAX) ? x : 0.0f;
}

// A finite sample as it may enter a delay line or an analysis buffer.
inline float finite_or_zero(float x) noexcept {
    return std::fabs(x) <= FLT_MAX ? x : 0.0f;
}

// Clamp of a setting. Settings come from project files and the interface, so a
// NaN must not slip through (std::clamp passes it on): it takes the lower bound.
inline float clamp_setting(float v, float lo, float hi) noexcept {
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}
inline double clamp_setting(double v, double lo, double hi) noexcept {
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// "The larger of v and lo", with NaN taking lo.
inline float at_least(float v, float lo) noexcept {
    return v >= lo ? v : lo;
}
inline double at_least(double v, double lo) noexcept {
    return v >= lo ? v : lo;
}

// A peak for a level detector: infinity counts as the largest finite value, so
// the detector's envelope stays finite and decays again once the bad samples
// have passed. NaN stays NaN (level_db maps it to -120).
inline float detector_peak(float left, float right) noexcept {
    // Not std::fmax: without -ffast-math that is a library call per sample.
    const float a = std::fabs(left), b = std::fabs(right);
    const float p = a > b ? a : b;
    return p > FLT_MAX ? FLT_MAX : p;
}

}  // namespace quillet::dsp
