/*
 * Builds test signals in memory: sines of a given frequency and sample rate, interleaved
 * multi-channel sines, and seeded uniform noise.
 */
#include "quillet/testing/signals.hpp"

#include <cmath>
#include <numbers>
#include <random>

namespace quillet::testing {

std::vector<float> sine(std::size_t frames, double freq_hz, double rate_hz, double amplitude,
                        double phase) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Sample i is amplitude * sin(2π·f·i/rate + phase); at 1000 Hz and 48000 Hz with phase 0,
        // sample 12 is a quarter period in and equals the amplitude.
        out[i] = static_cast<float>(
            amplitude *
            std::sin(2.0 * std::numbers::pi * freq_hz * static_cast<double>(i) / rate_hz + phase));
    }
    return out;
}

std::vector<float> interleaved_sines(std::size_t frames, unsigned channels, double freq_hz,
                                     double rate_hz, double amplitude) {
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            // Frame i of channel c sits at i * channels + c; with two channels at 440 Hz, channel
            // 1 runs at 880 Hz.
            out[i * channels + c] =
                static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq_hz * (c + 1) *
                                                        static_cast<double>(i) / rate_hz));
        }
    }
    return out;
}

std::vector<float> white_noise(std::size_t frames, float amplitude, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> out(frames);
    for (auto& s : out)
        s = dist(rng);
    return out;
}

}  // namespace quillet::testing
