// Small signal fixtures made in the test: sines, noise, impulses.
#pragma once

#include <cstdint>
#include <vector>

namespace quillet::testing {

std::vector<float> sine(std::size_t frames, double freq_hz, double rate_hz, double amplitude = 0.5,
                        double phase = 0.0);
// Interleaved frames of `channels` channels, channel c a sine of freq * (c + 1).
std::vector<float> interleaved_sines(std::size_t frames, unsigned channels, double freq_hz,
                                     double rate_hz, double amplitude = 0.5);
// Uniform white noise in [-amplitude, amplitude), reproducible from the seed.
std::vector<float> white_noise(std::size_t frames, float amplitude, std::uint32_t seed);

}  // namespace quillet::testing
