// The processing state of the master bus: EQ, glue compressor and true-peak
// limiter. The owner (the mixer thread, or one offline render) runs them on
// each stereo block in the order EQ, compressor, the master bus's plug-in
// inserts, limiter; the inserts live with the owner, which is why the bus
// exposes its three blocks instead of one process call.
#pragma once

#include <cstdint>

#include "quillet/dsp/compressor.hpp"
#include "quillet/dsp/parametric_eq.hpp"
#include "quillet/dsp/true_peak_limiter.hpp"
#include "quillet/settings/master_bus_config.hpp"

namespace quillet::dsp {

struct MasterBus {
    // Everything off, with the new-project settings, brought to the rate.
    explicit MasterBus(float sample_rate);

    // Applies the three blocks' settings (each skips an unchanged update).
    void update(const settings::MasterBusConfig& config, float sample_rate);

    // Clears the signal state of all three blocks (playback jumped); settings,
    // coefficients and the limiter's look-ahead stay.
    void reset() noexcept;

    TruePeakLimiter limiter;
    Compressor compressor;
    ParametricEq eq;
};

}  // namespace quillet::dsp
