#include "quillet/dsp/master_bus.hpp"

#include <algorithm>

namespace quillet::dsp {
namespace {
float floored_rate(float rate) {
    return std::max(rate, 8000.0f);
}
}  // namespace

MasterBus::MasterBus(float sample_rate)
    : limiter(floored_rate(sample_rate)),
      compressor(floored_rate(sample_rate), settings::CompressorConfig{}) {
    // The shared true-peak table is built here at the latest, never on the
    // mixer thread's first limited block.
    (void)true_peak_fir();
    eq.update(settings::ParametricEqConfig{}, floored_rate(sample_rate));
}

void MasterBus::update(const settings::MasterBusConfig& config, float sample_rate) {
    const float rate = floored_rate(sample_rate);
    eq.update(config.eq, rate);
    compressor.update(config.compressor, rate);
    limiter.update(config.limiter, rate);
}

void MasterBus::reset() noexcept {
    eq.reset_signal_state();
    compressor.reset_signal_state();
    limiter.reset();
}

}  // namespace quillet::dsp
