/*
 * Runs one track's effect chain on a stereo block in place, in a fixed order: noise reduction,
 * gate, EQ, de-esser, compressor, delay and reverb. The constructor and set_params give every
 * block the same rate, raised to at least 8000 Hz. reset_signal_state clears each block's signal
 * history.
 */
#include "quillet/dsp/channel_strip.hpp"

#include "signal_guard.hpp"

namespace quillet::dsp {

namespace {
// Owners pass the project rate, which is never below 8000 Hz; a smaller (or
// NaN) rate would leave the blocks' frequency limits upside down.
float strip_rate(float rate) {
    return at_least(rate, 8000.0f);
}
}  // namespace

ChannelStrip::ChannelStrip(float rate)
    : noise_reduction(kNoiseFftSize),
      gate(strip_rate(rate)),
      compressor(strip_rate(rate)),
      delay(strip_rate(rate)),
      reverb(strip_rate(rate)) {
    // The EQ, de-esser, delay and reverb get default settings here, so they have coefficients for
    // this rate before the first set_params; the gate and compressor get only the rate, through
    // their constructors.
    const float r = strip_rate(rate);
    eq.update(settings::ParametricEqConfig{}, r);
    deesser.update(settings::DeEsserConfig{}, r);
    delay.update(settings::DelayConfig{}, r);
    reverb.update(settings::ReverbConfig{}, r);
}

void ChannelStrip::set_params(const settings::TrackFxConfig& config, float rate) {
    const float r = strip_rate(rate);
    noise_reduction.update(config.noise_reduction, r);
    gate.update(config.gate, r);
    eq.update(config.eq, r);
    deesser.update(config.deesser, r);
    compressor.update(config.compressor, r);
    delay.update(config.delay, r);
    reverb.update(config.reverb, r);
}

void ChannelStrip::process(std::span<float> left, std::span<float> right) noexcept {
    noise_reduction.process(left, right);
    if (gate.config().enabled)
        gate.process(left, right);
    eq.process(left, right);
    // DeEsser::process does not check `enabled` itself, so this test is its only bypass. Even at
    // zero reduction its crossover's summed output is an all-pass of the input, so skipping it
    // also avoids that phase change.
    if (deesser.config().enabled && deesser.config().max_reduction_db > 0.05f) {
        deesser.process(left, right);
    }
    compressor.process(left, right);
    delay.process(left, right);
    reverb.process(left, right);
}

void ChannelStrip::reset_signal_state() noexcept {
    noise_reduction.reset_signal_state();
    gate.reset_signal_state();
    eq.reset_signal_state();
    deesser.reset_signal_state();
    compressor.reset_signal_state();
    delay.reset_signal_state();
    reverb.reset_signal_state();
}

}  // namespace quillet::dsp
