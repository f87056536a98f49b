// Level conversions shared by the dynamics blocks and the meters.
#pragma once

#include <cmath>
#include <span>

namespace quillet::dsp {

// 20·log10 of a peak above 0.000001, else exactly -120.
inline float level_db(float peak) noexcept {
    return peak > 0.000001f ? 20.0f * std::log10(peak) : -120.0f;
}

// 0 at or below -120 dB, else 10^(dB/20).
inline float db_to_gain(float db) noexcept {
    return db <= -120.0f ? 0.0f : std::pow(10.0f, db * 0.05f);
}

// The same conversions over a run of values (out[i] from in[i], over the
// shorter length), for the per-sample detectors: done apart from the
// detector's recursion they vectorise, which the per-sample loop cannot.
// They agree with the scalar forms to within a few parts in 10^7.
void level_db(std::span<const float> peaks, std::span<float> out) noexcept;
void db_to_gain(std::span<const float> db, std::span<float> out) noexcept;

}  // namespace quillet::dsp
