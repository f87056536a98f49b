// The spectrum meter: 64 smoothed band levels (dB) of the stream the mixer
// renders, on a logarithmic axis from 20 Hz to 20 kHz (or 0.49 of the rate,
// when lower). Fed one block at a time; each call analyses the last 2048
// samples, so 512-frame blocks overlap by 75 %.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "quillet/dsp/fft.hpp"

namespace quillet::dsp {

class SpectrumAnalyzer {
  public:
    static constexpr std::size_t kFftSize = 2048;
    static constexpr std::size_t kBandCount = 64;
    static constexpr float kFloorDb = -96.0f;

    struct Band {
        std::size_t lo;  // first bin, inclusive
        std::size_t hi;  // last bin, inclusive
    };

    // Ring, window, transform and the band table for 48000 Hz; every level at
    // -96 dB. Obtains the shared transform plan (may lock and allocate), so
    // build the analyser before real-time work starts.
    SpectrumAnalyzer();

    // Rebuilds the band table when the rate (at least 8000 Hz) moved by more
    // than 1 Hz.
    void set_sample_rate(float rate) noexcept;

    // Pushes the mono mix of the block (the mixer's 512 frames; the common
    // length of both channels) into the ring, then analyses the last 2048
    // samples and moves every level towards its new value: 0.65 of the way
    // when rising, 0.18 when falling.
    void process(std::span<const float> left, std::span<const float> right) noexcept;

    const std::array<float, kBandCount>& levels() const noexcept { return levels_; }
    // The meters let the levels fall while the transport is stopped.
    std::array<float, kBandCount>& levels() noexcept { return levels_; }
    const std::array<Band, kBandCount>& bands() const noexcept { return bands_; }
    float sample_rate() const noexcept { return sample_rate_; }

  private:
    void compute_bands() noexcept;

    FftPlan plan_;
    FftBuffer<float> ring_;
    FftBuffer<float> window_;
    FftBuffer<Complex> work_;
    std::size_t write_pos_ = 0;
    float sample_rate_ = 48000.0f;
    std::array<Band, kBandCount> bands_{};
    std::array<float, kBandCount> levels_{};
};

}  // namespace quillet::dsp
