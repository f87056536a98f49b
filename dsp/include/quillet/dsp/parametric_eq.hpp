// The five-band stereo equaliser of every channel strip and of the master bus:
// high-pass, low shelf, mid peak, high shelf, low-pass.
#pragma once

#include <array>
#include <span>

#include "quillet/dsp/biquad.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

class ParametricEq {
  public:
    // Rate 0, the default settings and five pass-through bands; an update must
    // follow before processing does anything.
    ParametricEq() = default;

    // Redesigns the bands unless the rate is within 0.1 Hz of the current one
    // and the settings are unchanged. Never clears a band's state words. The
    // rate is taken as given (the coefficients belong to exactly that rate);
    // a rate of 0 or below leaves every band a pass-through.
    void update(const settings::ParametricEqConfig& config, float rate);

    // In place over the shorter length; untouched while disabled. Computes no
    // transcendental function and allocates nothing.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Zeroes every filter memory; settings and coefficients stay.
    void reset_signal_state() noexcept;

    float rate() const noexcept { return rate_; }
    const settings::ParametricEqConfig& config() const noexcept { return config_; }
    // In processing order: high-pass, low shelf, mid peak, high shelf,
    // low-pass. Exactly the coefficients processing uses, for drawing the
    // response curve.
    const std::array<Biquad, 5>& bands() const noexcept { return bands_; }

  private:
    float rate_ = 0.0f;
    settings::ParametricEqConfig config_;
    std::array<Biquad, 5> bands_;
};

}  // namespace quillet::dsp
