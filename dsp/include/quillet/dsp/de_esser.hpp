// Split-band de-esser: a fourth-order Linkwitz-Riley crossover, a peak
// detector on the high band, and a 4:1 reduction of the high band alone above
// the threshold, limited to the maximum reduction.
#pragma once

#include <array>
#include <span>

#include "quillet/dsp/biquad.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

class DeEsser {
  public:
    // Rate 0, the default settings, detector at -120 dB and pass-through
    // sections; an update must follow before processing.
    DeEsser() = default;

    // Redesigns the crossover and the detector unless the rate is within
    // 0.1 Hz of the current one and the settings are unchanged; the
    // coefficients are computed whether or not the de-esser is enabled. Filter
    // states and the detector carry on.
    void update(const settings::DeEsserConfig& config, float rate);

    // In place over the shorter length. Runs whether or not it is enabled; the
    // channel strip calls it only while enabled with more than 0.05 dB of
    // maximum reduction. Even below the threshold the audio passes through the
    // crossover (flat in magnitude, phase-shifted around the split).
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Zeroes the filter memories and sets the detector to -120 dB.
    void reset_signal_state() noexcept;

    float rate() const noexcept { return rate_; }
    const settings::DeEsserConfig& config() const noexcept { return config_; }
    float envelope_db() const noexcept { return envelope_db_; }
    const std::array<Biquad, 2>& low_sections() const noexcept { return low_sections_; }
    const std::array<Biquad, 2>& high_sections() const noexcept { return high_sections_; }

  private:
    float rate_ = 0.0f;
    float attack_coef_ = 0.0f;
    float release_coef_ = 0.0f;
    float envelope_db_ = -120.0f;
    settings::DeEsserConfig config_;
    std::array<Biquad, 2> low_sections_;
    std::array<Biquad, 2> high_sections_;
};

}  // namespace quillet::dsp
