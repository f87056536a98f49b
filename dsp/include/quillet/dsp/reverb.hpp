// Stereo reverberator: per channel eight parallel damped comb filters into
// four series all-passes, tuned at 44100 Hz and scaled to the rate, with a
// mono pre-delay and width and mix controls.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

class Reverb {
  public:
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float state = 0.0f;
    };
    struct Allpass {
        std::vector<float> buffer;
        std::size_t index = 0;
    };

    // No buffer is allocated until an update finds the reverb enabled.
    explicit Reverb(float rate);

    // Always takes the settings. While enabled, (re)builds every buffer zeroed
    // when there are none yet or when they were built for a rate more than
    // 0.5 Hz away from this one, including a rate that changed while the
    // reverb was disabled. Allocates only then.
    void update(const settings::ReverbConfig& config, float rate);

    // In place over the shorter length; untouched while disabled or before the
    // buffers exist.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Zeroes every buffer, index and filter state; sizes and settings stay.
    void reset_signal_state() noexcept;

    float rate() const noexcept { return rate_; }
    const settings::ReverbConfig& config() const noexcept { return config_; }
    const std::array<Comb, 8>& combs_left() const noexcept { return combs_left_; }
    const std::array<Comb, 8>& combs_right() const noexcept { return combs_right_; }
    const std::array<Allpass, 4>& allpasses_left() const noexcept { return allpasses_left_; }
    const std::array<Allpass, 4>& allpasses_right() const noexcept { return allpasses_right_; }
    std::size_t pre_delay_length() const noexcept { return pre_delay_line_.size(); }

  private:
    void rebuild(float rate);

    std::array<Comb, 8> combs_left_;
    std::array<Comb, 8> combs_right_;
    std::array<Allpass, 4> allpasses_left_;
    std::array<Allpass, 4> allpasses_right_;
    std::vector<float> pre_delay_line_;
    settings::ReverbConfig config_;
    std::size_t pre_delay_index_ = 0;
    float rate_ = 8000.0f;
    float buffer_rate_ = 0.0f;  // the rate the buffers were built for
};

}  // namespace quillet::dsp
