/*
 * Keeps a five-stage biquad cascade (high-pass, low shelf, mid peak, high shelf, low-pass) matched
 * to an EQ configuration and a sample rate, and runs it over stereo blocks. update redesigns the
 * coefficients only on a real change. process gathers the bands whose enabled flag is set and
 * passes them to process_cascade in band order. reset_signal_state clears filter memory but keeps
 * the coefficients.
 */
#include "quillet/dsp/parametric_eq.hpp"

#include <cmath>

namespace quillet::dsp {

void ParametricEq::update(const settings::ParametricEqConfig& config, float rate) {
    // If the rate is within 0.1 Hz of the last one and the config is equal, the existing
    // coefficients are kept.
    if (std::fabs(rate - rate_) < 0.1f && config == config_)
        return;
    rate_ = rate;
    config_ = config;
    auto& [high_pass, low_shelf, mid_peak, high_shelf, low_pass] = bands_;
    // process also returns at once while disabled, because config_ now holds enabled = false.
    if (!config.enabled) {
        for (auto& b : bands_)
            b.set_pass_through();
        return;
    }
    // The default corner frequencies (20 Hz, 20 kHz) sit outside these limits,
    // so a freshly enabled EQ adds no filtering until the user moves them.
    if (config.high_pass_hz > 22.0f && rate > 0.0f) {
        design_biquad(high_pass, BiquadType::HighPass, rate, config.high_pass_hz, 0.707f);
    } else {
        high_pass.set_pass_through();
    }
    design_biquad(low_shelf, BiquadType::LowShelf, rate, config.low_freq_hz, 0.707f,
                  config.low_gain_db);
    design_biquad(mid_peak, BiquadType::Peak, rate, config.mid_freq_hz, config.mid_q,
                  config.mid_gain_db);
    design_biquad(high_shelf, BiquadType::HighShelf, rate, config.high_freq_hz, 0.707f,
                  config.high_gain_db);
    if (config.low_pass_hz < 19800.0f && rate > 0.0f) {
        design_biquad(low_pass, BiquadType::LowPass, rate, config.low_pass_hz, 0.707f);
    } else {
        low_pass.set_pass_through();
    }
}

void ParametricEq::process(std::span<float> left, std::span<float> right) noexcept {
    if (!config_.enabled)
        return;
    Biquad* active[5];
    std::size_t count = 0;
    for (auto& b : bands_) {
        if (b.enabled)
            active[count++] = &b;
    }
    process_cascade(std::span<Biquad* const>(active, count), left, right);
}

void ParametricEq::reset_signal_state() noexcept {
    for (auto& b : bands_)
        b.clear_state();
}

}  // namespace quillet::dsp
