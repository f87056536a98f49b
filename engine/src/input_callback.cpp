// Real-time: the input stream's callbacks, on the sound server client's thread
// (libpulse's main loop, at the audio threads' priority). They never lock,
// allocate, log or wait: each device buffer's recorded channels go into the
// input ring one whole frame at a time, the peak into an atomic; an error's text
// goes into a fixed buffer for the interface thread to log and show.
#include <algorithm>
#include <cmath>

#include "quillet/engine/recorder.hpp"

namespace quillet::engine {

namespace {
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
}  // namespace

void input_callback(InputCallbackState& state, std::span<const float> in) noexcept {
    const std::size_t d = state.device_channels;
    const std::size_t frames = in.size() / d;
    const PickedChannels pick = picked_channels(state.mode, state.index, state.device_channels);
    const std::uint64_t capacity = state.ring.capacity();
    std::uint64_t room = capacity - state.ring.len();
    std::uint64_t dropped = 0;
    float peak = 0.0f;
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = in.data() + f * d;
        const float a = frame[pick.first];
        const float b = frame[pick.second];
        peak = std::max(peak, std::abs(a));
        if (state.channels == 2)
            peak = std::max(peak, std::abs(b));
        // Whole frames only: a frame cut in two would swap left and right for
        // the rest of the take.
        if (room < state.channels) {
            room = capacity - state.ring.len();
            if (room < state.channels) {
                ++dropped;
                continue;
            }
        }
        state.ring.push(a);
        if (state.channels == 2)
            state.ring.push(b);
        room -= state.channels;
    }
    if (dropped != 0)
        state.shared->dropped_frames.fetch_add(dropped, kRelaxed);
    state.shared->input_peak.store(peak, kRelaxed);
}

void input_stream_error(RecorderShared& shared, std::string_view text) noexcept {
    (void)shared.device_error_note.post(text);
    shared.device_failed.store(true, kRelease);
}

void input_server_overflow(RecorderShared& shared) noexcept {
    shared.server_overflows.fetch_add(1, kRelaxed);
}

void input_suspended(RecorderShared& shared, bool is_suspended) noexcept {
    (void)is_suspended;
    shared.input_breaks.fetch_add(1, kRelease);
}

}  // namespace quillet::engine
