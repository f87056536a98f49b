// Offline tempo and speed changes of a stereo pair of sample buffers, for the
// tempo, pitch and speed changes of a selection. Both run on the caller's
// thread, never fail, and return two new vectors of equal length. Only the
// first min(left, right) samples of the inputs are used.
//
// A pitch shift of s semitones (p = 2^(s/12)) is time_stretch by 1/p followed
// by varispeed by p.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillet::dsp {

struct StereoSamples {
    std::vector<float> left;
    std::vector<float> right;
};

// Changes the duration and keeps the pitch (waveform-similarity overlap-add):
// the output holds max(round(n / factor), 1) frames, the factor clamped to
// 0.25..4 (2 halves the duration). A factor within 1e-4 of 1 copies the input.
StereoSamples time_stretch(std::span<const float> left, std::span<const float> right,
                           std::uint32_t sample_rate, float factor);

// Changes duration and pitch together, like tape running at `speed` times its
// speed (clamped to 0.25..4): about n / speed frames, as the sample-rate
// converter produces them. A speed within 1e-4 of 1 copies the input.
StereoSamples varispeed(std::span<const float> left, std::span<const float> right,
                        std::uint32_t sample_rate, float speed);

}  // namespace quillet::dsp
