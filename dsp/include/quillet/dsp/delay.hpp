// Stereo echo with a gliding delay time, a one-pole "tone" low-pass in the
// feedback path, optional ping-pong and a wet/dry mix.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

class StereoDelay {
  public:
    // No line is allocated until an update finds the delay enabled.
    explicit StereoDelay(float rate);

    // Always takes the settings. While enabled, (re)builds zeroed lines of
    // about 2.1 s when there are none yet or when they were built for a rate
    // more than 0.5 Hz away from this one, including a rate that changed while
    // the delay was disabled. Allocates only then.
    void update(const settings::DelayConfig& config, float rate);

    // In place over the shorter length; untouched while disabled or before
    // the lines exist.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Zeroes the lines and tone filters and puts the delay straight at its
    // target time (no glide); keeps the lines' size and the settings.
    void reset_signal_state() noexcept;

    float rate() const noexcept { return rate_; }
    const settings::DelayConfig& config() const noexcept { return config_; }
    std::size_t line_length() const noexcept { return line_left_.size(); }
    float current_delay() const noexcept { return current_delay_; }
    float tone_coef() const noexcept { return tone_coef_; }

  private:
    float target_delay_samples() const noexcept;

    std::vector<float> line_left_;
    std::vector<float> line_right_;
    std::size_t write_index_ = 0;
    settings::DelayConfig config_;
    float rate_ = 8000.0f;
    float current_delay_ = 0.0f;
    float tone_left_ = 0.0f;
    float tone_right_ = 0.0f;
    float tone_coef_ = 0.5f;
    float line_rate_ = 0.0f;  // the rate the lines were built for
};

}  // namespace quillet::dsp
