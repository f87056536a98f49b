// The real-time output callback: plays the mixer's frames of the current seek
// generation, mixes the test chime over them, publishes the playhead and the
// output meters, and stops the transport once the last frame of the play range
// has been heard. Runs on the device layer's audio thread: it never locks,
// allocates, logs or waits.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "quillet/engine/engine_shared.hpp"
#include "quillet/engine/spsc_ring.hpp"

namespace quillet::engine {

// Each tone of the chime lasts this many seconds; the chime is two tones.
inline constexpr double kChimeToneSeconds = 0.21;
// While stopped, each callback scales the output meters by this.
inline constexpr float kStoppedMeterDecay = 0.82f;

// One per output stream.
struct OutputCallbackState {
    OutputCallbackState(std::shared_ptr<EngineShared> shared_state,
                        SpscRing<RingFrame>::Consumer consumer, std::uint16_t stream_channels,
                        std::uint32_t stream_rate);

    std::shared_ptr<EngineShared> shared;
    SpscRing<RingFrame>::Consumer ring;
    bool chime_active = false;
    std::uint64_t chime_pos = 0;
    // Starts at the counter's value, so a restarted stream does not replay a chime.
    std::uint64_t last_chime_counter = 0;
    std::uint16_t channels = 1;
    float sample_rate = 48000.0f;
    // Generation of the last ring frame played. A wait for the first frame of a
    // new generation (after play or seek) is not an underrun.
    std::uint64_t live_generation = 0;
};

// Fills one device buffer of interleaved samples (frames x `state.channels`).
void output_callback(OutputCallbackState& state, std::span<float> out) noexcept;

// The stream's error callback: logs and sets `stream_error`; the interface
// reopens the device at its next watch.
void output_stream_error(EngineShared& shared, std::string_view text) noexcept;

}  // namespace quillet::engine
