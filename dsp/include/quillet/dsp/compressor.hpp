// Stereo-linked feed-forward downward compressor with a soft knee and makeup
// gain: the channel strip's compressor and the master bus's glue compressor.
#pragma once

#include <span>

#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

class Compressor {
  public:
    explicit Compressor(float rate, const settings::CompressorConfig& config = {});

    // Recomputes the coefficients unless the rate is within 0.1 Hz of the
    // current one and the settings are unchanged. The detector keeps its level.
    void update(const settings::CompressorConfig& config, float rate);

    // In place over the shorter length. While disabled only sets the gain
    // reduction to 0 and leaves the audio untouched.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Detector back to -120 dB, gain reduction 0; settings and coefficients stay.
    void reset_signal_state() noexcept;

    // The gain change of the last processed sample in dB (0 or negative).
    float gain_reduction_db() const noexcept { return gain_reduction_db_; }
    float envelope_db() const noexcept { return envelope_db_; }
    float rate() const noexcept { return rate_; }
    const settings::CompressorConfig& config() const noexcept { return config_; }

  private:
    void compute_coefficients();

    float rate_ = 1.0f;
    float attack_coef_ = 0.0f;
    float release_coef_ = 0.0f;
    float makeup_gain_ = 1.0f;
    float envelope_db_ = -120.0f;
    float gain_reduction_db_ = 0.0f;
    settings::CompressorConfig config_;
};

}  // namespace quillet::dsp
