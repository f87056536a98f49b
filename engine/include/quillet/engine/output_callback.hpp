// The real-time output callback: plays the mixer's frames of the current seek
// generation, mixes the test chime over them, publishes the playhead (the frame
// being heard) and the output meters, and stops the transport once the last
// frame of the play range has been heard. Runs on the device layer's audio
// thread: it never locks, allocates, logs or waits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillet/engine/audio_device.hpp"
#include "quillet/engine/engine_shared.hpp"
#include "quillet/engine/output_dating.hpp"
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

    // What was heard, for the playhead. The device plays what it was handed
    // some frames later (its delay, reported with each buffer), so the playhead
    // is the position of the frame handed that many frames before the newest
    // one. `handed` keeps the positions of the latest frames handed (a power of
    // two of them, a second or more; made with the state): a frame that
    // was silence carries the position of the last frame of its generation
    // played before it, or kNothingPlayed.
    static constexpr std::uint64_t kNothingPlayed = ~std::uint64_t{0};
    std::vector<std::uint64_t> handed;
    std::uint64_t handed_count = 0;
    std::uint64_t last_played_position = kNothingPlayed;
    // `handed_count` when the first frame of `live_generation` was handed.
    std::uint64_t generation_start = 0;
    // The range's last frame was handed (as frame `end_index` of `handed`): the
    // rest of the generation is silence, and the transport stops once that
    // frame is heard.
    bool end_pending = false;
    std::uint64_t end_index = 0;
    std::uint64_t end_generation = 0;

    // When the first frame of a take's play was heard, from the stream's
    // frame number it was handed as and the measurements of the stream's
    // clock (`EngineShared::heard_anchor_*`).
    OutputDating dating;
};

// Fills one device buffer of interleaved samples (frames x `state.channels`).
// `device_delay` is how many frames the device still has to play before this
// buffer (0 when unknown: the playhead is then the last frame handed).
void output_callback(OutputCallbackState& state, std::span<float> out,
                     std::uint64_t device_delay = 0) noexcept;

// The stream's error callback: leaves the text for the interface thread (see
// EngineShared::stream_error_note), which logs it, and sets `stream_error`; the
// interface reopens the device at its next watch. Allocates nothing.
void output_stream_error(EngineShared& shared, std::string_view text) noexcept;

// The stream's report that the sound server's own buffer ran dry, when the
// device was to take the stream's frame `at_frame` next (none: not known).
void output_server_underrun(OutputCallbackState& state,
                            std::optional<std::uint64_t> at_frame) noexcept;

// The stream's report that its device was suspended or resumed: a suspension
// breaks the clock's dating, and the mixer and the interface see the device's
// state (the overload on `EngineShared` does only the latter).
void output_stream_suspended(OutputCallbackState& state, bool suspended) noexcept;
void output_stream_suspended(EngineShared& shared, bool suspended) noexcept;

// The stream's report of a measurement of its clock (OutputDating).
void output_clock_measured(OutputCallbackState& state, const StreamClock& clock) noexcept;

// One step of the output meters' fall: each scaled by kStoppedMeterDecay, and
// 0 once below 0.0001. True when all four are at 0. The output callback takes
// it while stopped; the mixer while the device is suspended and no callback
// comes.
bool decay_output_meters(EngineShared& shared) noexcept;

}  // namespace quillet::engine
