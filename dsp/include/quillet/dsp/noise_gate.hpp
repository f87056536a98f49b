// The channel strip's noise gate: a dB peak detector with fixed per-sample
// smoothing, 3 dB of hysteresis, a hold time and smoothed gain changes.
#pragma once

#include <cstdint>
#include <span>

#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

class NoiseGate {
  public:
    explicit NoiseGate(float rate, const settings::NoiseGateConfig& config = {});

    // Recomputes the coefficients unless the rate is within 0.1 Hz of the
    // current one and the settings are unchanged. The detector, gain, hold
    // counter and open state carry on.
    void update(const settings::NoiseGateConfig& config, float rate);

    // In place over the shorter length. Runs whether or not the gate is
    // enabled; the channel strip calls it only while it is.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Detector at -120 dB, closed, hold counter 0, gain at the closed gain
    // when enabled (else 1); settings and coefficients stay.
    void reset_signal_state() noexcept;

    float rate() const noexcept { return rate_; }
    const settings::NoiseGateConfig& config() const noexcept { return config_; }
    float attack_coef() const noexcept { return attack_coef_; }
    float release_coef() const noexcept { return release_coef_; }
    std::uint64_t hold_samples() const noexcept { return hold_samples_; }
    std::uint64_t hold_counter() const noexcept { return hold_counter_; }
    float range_gain() const noexcept { return range_gain_; }
    float envelope_db() const noexcept { return envelope_db_; }
    float gain() const noexcept { return gain_; }
    bool is_open() const noexcept { return open_; }

  private:
    void compute_coefficients();

    float rate_ = 1.0f;
    settings::NoiseGateConfig config_;
    float attack_coef_ = 0.0f;
    float release_coef_ = 0.0f;
    std::uint64_t hold_samples_ = 0;
    std::uint64_t hold_counter_ = 0;
    float range_gain_ = 1.0f;
    float envelope_db_ = -120.0f;
    float gain_ = 1.0f;
    bool open_ = false;
};

}  // namespace quillet::dsp
