// Measurements and fixtures shared by the channel-strip tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "quillet/dsp/fft.hpp"
#include "quillet/settings/noise_profile.hpp"

namespace quillet::dsp::test {

inline double rms(std::span<const float> x) {
    double acc = 0;
    for (float v : x)
        acc += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(acc / static_cast<double>(x.size()));
}

inline double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

// Amplitude of the component at `freq` (a correlation over the whole span,
// which should hold a whole number of periods).
inline double tone_amplitude(std::span<const float> x, double freq, double rate) {
    std::complex<double> acc = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        acc += static_cast<double>(x[n]) *
               std::polar(1.0, -2.0 * std::numbers::pi * freq * static_cast<double>(n) / rate);
    }
    return 2.0 * std::abs(acc) / static_cast<double>(x.size());
}

// The project's noise-profile rule: 2048-point periodic-Hann frames of the
// mono mix at hop 1024 (the last one zero-padded), unscaled magnitudes, and
// per bin the lower 75th percentile of the frames.
inline settings::SharedNoiseProfile learn_noise_profile(std::span<const float> left,
                                                        std::span<const float> right) {
    constexpr std::size_t n = 2048;
    const std::size_t o = std::min(left.size(), right.size());
    const auto plan = FftPlan::get(FftKind::ComplexForward, n);
    FftBuffer<Complex> frame(n);
    std::vector<std::vector<float>> mags(n / 2 + 1);
    for (std::size_t off = 0;; off += 1024) {
        for (std::size_t j = 0; j < n; ++j) {
            const double w =
                0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(j) / n));
            const float m = off + j < o ? (left[off + j] + right[off + j]) * 0.5f : 0.0f;
            frame[j] = Complex(static_cast<float>(w) * m, 0.0f);
        }
        plan.execute(frame.data());
        for (std::size_t b = 0; b <= n / 2; ++b)
            mags[b].push_back(std::abs(frame[b]));
        if (off + n >= o)
            break;
    }
    auto profile = std::make_shared<settings::NoiseProfile>();
    profile->fft_size = n;
    profile->sample_rate = 48000;
    for (auto& m : mags) {
        std::sort(m.begin(), m.end());
        profile->bin_floor.push_back(m[3 * (m.size() - 1) / 4]);
    }
    return profile;
}

inline settings::SharedNoiseProfile flat_profile(std::size_t fft_size, float floor) {
    auto p = std::make_shared<settings::NoiseProfile>();
    p->fft_size = fft_size;
    p->bin_floor.assign(fft_size / 2 + 1, floor);
    return p;
}

}  // namespace quillet::dsp::test
