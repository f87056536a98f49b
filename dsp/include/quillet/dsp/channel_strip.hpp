// The fixed effect chain of one track: noise reduction, noise gate, parametric
// EQ, de-esser, compressor, stereo delay, stereo reverb, in that order. The
// track's plug-in inserts are not part of it; owners run them on its output.
//
// Owned by one thread at a time (the mixer thread, or one offline render); it
// takes no lock. `process` allocates nothing: the noise reducer's buffers are
// made by the constructor, the delay's and reverb's by `set_params` when they
// are first enabled.
#pragma once

#include <cstddef>
#include <span>

#include "quillet/dsp/compressor.hpp"
#include "quillet/dsp/de_esser.hpp"
#include "quillet/dsp/delay.hpp"
#include "quillet/dsp/noise_gate.hpp"
#include "quillet/dsp/noise_reduction.hpp"
#include "quillet/dsp/parametric_eq.hpp"
#include "quillet/dsp/reverb.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::dsp {

struct ChannelStrip {
    static constexpr std::size_t kNoiseFftSize = 2048;

    // Every block with its default (disabled) settings, coefficients computed
    // for the rate (below 8000 Hz counts as 8000); no delay line or reverb
    // buffer yet.
    explicit ChannelStrip(float rate);

    // Applies each record to its block in chain order; each block recomputes
    // only what changed, and no signal state is reset (except where the delay
    // or reverb must rebuild its buffers). The plug-in list is ignored. Set the
    // noise profile (noise_reduction.set_profile) before calling this.
    void set_params(const settings::TrackFxConfig& config, float rate);

    // Both channels in place over the shorter length; samples beyond it are
    // left untouched.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Clears every block's signal state (detectors, gains, filter memories,
    // delay lines, reverb buffers, noise-reducer buffers) and keeps settings
    // and coefficients: what playback needs after a seek so nothing from
    // before it is heard.
    void reset_signal_state() noexcept;

    // The noise reducer's latency; no other block adds any.
    std::size_t latency_frames() const noexcept { return noise_reduction.latency_frames(); }

    NoiseReducer noise_reduction;
    NoiseGate gate;
    ParametricEq eq;
    DeEsser deesser;
    Compressor compressor;
    StereoDelay delay;
    Reverb reverb;
};

}  // namespace quillet::dsp
