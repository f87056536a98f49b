// Spectral noise reducer: overlapping Hann-windowed frames (hop N/4), each
// bin attenuated unless it clearly exceeds the learned noise floor for that
// bin, gains smoothed over time and over neighbouring bins, overlap-added back.
// Both channels get one gain per bin, decided by the louder channel.
#pragma once

#include <cstddef>
#include <span>

#include "quillet/dsp/fft.hpp"
#include "quillet/settings/noise_profile.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

class NoiseReducer {
  public:
    // N = the smallest power of two at least max(request, 256); hop N/4.
    // Obtains the transforms and allocates every buffer; nothing allocates
    // afterwards.
    explicit NoiseReducer(std::size_t requested_fft_size);

    // Takes the settings; the reducer does not depend on the rate.
    void update(const settings::NoiseReductionConfig& config, float rate = 0.0f) noexcept;
    // A new reference to the project's profile, or none.
    void set_profile(settings::SharedNoiseProfile profile) noexcept;

    // Enabled with more than 0.05 dB of reduction and a profile of this
    // transform size with N/2 + 1 floors. Switching never clears anything.
    bool active() const noexcept;

    // In place over the shorter length. While inactive returns at once and
    // touches nothing. While active, output frame t carries input frame t - N.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // N while active, else 0.
    std::size_t latency_frames() const noexcept { return active() ? fft_size_ : 0; }

    // Clears the input history, overlap and pending output, and opens every
    // smoothed gain; settings and profile stay.
    void reset_signal_state() noexcept;

    std::size_t fft_size() const noexcept { return fft_size_; }
    std::size_t hop_size() const noexcept { return hop_size_; }
    const settings::NoiseReductionConfig& config() const noexcept { return config_; }
    const settings::SharedNoiseProfile& profile() const noexcept { return profile_; }

  private:
    void run_frame() noexcept;

    std::size_t fft_size_;
    std::size_t hop_size_;
    std::size_t bins_;
    FftBuffer<float> window_;
    // Both channels travel in one complex transform: left in the real part,
    // right in the imaginary part. A real gain shared by the two channels and
    // symmetric over the bins keeps them apart through the inverse transform.
    FftBuffer<Complex> spectrum_;
    FftBuffer<float> magnitude_;
    FftBuffer<float> gain_scratch_;
    FftBuffer<float> gains_;
    FftBuffer<float> smoothed_gains_;
    FftBuffer<float> input_left_;
    FftBuffer<float> input_right_;
    FftBuffer<Complex> overlap_;
    FftBuffer<float> output_left_;
    FftBuffer<float> output_right_;
    settings::NoiseReductionConfig config_;
    FftPlan forward_;
    FftPlan inverse_;
    std::size_t input_fill_ = 0;
    std::size_t output_index_ = 0;
    std::size_t output_available_ = 0;
    settings::SharedNoiseProfile profile_;
};

}  // namespace quillet::dsp
