// Real-time: runs on the device layer's audio thread. No lock, allocation, log
// or wait; the error callback leaves its text in a fixed buffer.
#include "quillet/engine/output_callback.hpp"

#include "quillet/engine/take_placement.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <utility>

namespace quillet::engine {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;

constexpr float kChimeLimit = 0.98f;
constexpr float kMeterFloor = 0.0001f;

bool decay_meter(std::atomic<float>& meter) noexcept {
    const float v = meter.load(kRelaxed);
    const float next = v < kMeterFloor ? 0.0f : v * kStoppedMeterDecay;
    meter.store(next, kRelaxed);
    return next == 0.0f;
}

// Adds chime frame `p` (0 <= p < 2 * tone) to the frame.
void add_chime(std::uint64_t p, std::uint64_t tone, float rate, float& left,
               float& right) noexcept {
    const bool first = p < tone;
    const float t = static_cast<float>(first ? p : p - tone);
    const float hz = first ? 440.0f : 659.25f;
    const float weight_l = first ? 0.95f : 0.22f;
    const float weight_r = first ? 0.22f : 0.95f;
    const float swell = std::sin(std::numbers::pi_v<float> * t / static_cast<float>(tone));
    const float envelope = swell * swell * 0.16f;
    const float s = std::sin(2.0f * std::numbers::pi_v<float> * hz * t / rate) * envelope;
    left += weight_l * s;
    right += weight_r * s;
}

}  // namespace

OutputCallbackState::OutputCallbackState(std::shared_ptr<EngineShared> shared_state,
                                         SpscRing<RingFrame>::Consumer consumer,
                                         std::uint16_t stream_channels, std::uint32_t stream_rate)
    : shared(std::move(shared_state)),
      ring(std::move(consumer)),
      last_chime_counter(shared->chime_counter.load(kAcquire)),
      channels(std::max<std::uint16_t>(stream_channels, 1)),
      sample_rate(static_cast<float>(std::max<std::uint32_t>(stream_rate, 1))),
      handed(std::bit_ceil(std::max<std::uint64_t>(stream_rate, 4096)), kNothingPlayed),
      dating(stream_rate) {}

namespace {

// Publishes the dating of the take's play as it stands (see
// EngineShared::heard_anchor_time_ns), once this stream handed its first
// frame: until then the dating there is another stream's.
void publish_dating(OutputCallbackState& state) noexcept {
    if (!state.dating.anchored())
        return;
    const std::int64_t heard = state.dating.heard_ns().value_or(EngineShared::kNoDating);
    std::atomic<std::int64_t>& published = state.shared->heard_anchor_time_ns;
    if (published.load(kRelaxed) != heard)
        published.store(heard, kRelease);
}

// The first frame of generation `g`, at `position`, is the stream's frame
// number `index`.
void note_generation_start(OutputCallbackState& state, std::uint64_t g, std::uint64_t position,
                           std::uint64_t index) noexcept {
    EngineShared& shared = *state.shared;
    state.dating.anchor(index, steady_now_ns());
    shared.heard_anchor_position.store(position, kRelaxed);
    shared.heard_anchor_index.store(index, kRelaxed);
    shared.heard_anchor_time_ns.store(state.dating.heard_ns().value_or(EngineShared::kNoDating),
                                      kRelease);
    shared.heard_anchor_generation.store(g, kRelease);
}

// Notes the position of the frame just handed (or, for silence, the last one
// played before it).
inline void note_handed(OutputCallbackState& state, std::uint64_t position) noexcept {
    state.handed[state.handed_count & (state.handed.size() - 1)] = position;
    ++state.handed_count;
}

}  // namespace

void output_callback(OutputCallbackState& state, std::span<float> out,
                     std::uint64_t device_delay) noexcept {
    EngineShared& shared = *state.shared;
    const std::size_t c = state.channels;
    const std::size_t n = out.size() / c;

    bool playing = shared.playing.load(kAcquire);
    const std::uint64_t g = shared.seek_generation.load(kAcquire);
    const std::uint64_t chime = shared.chime_counter.load(kAcquire);

    if (chime != state.last_chime_counter) {
        state.last_chime_counter = chime;
        state.chime_active = true;
        state.chime_pos = 0;
    } else if (!playing && !state.chime_active) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (std::size_t i = 0; i < n; ++i)
            note_handed(state, OutputCallbackState::kNothingPlayed);
        // Paused: the device still plays out what it was handed, and play
        // resumes after the last frame handed, so the playhead goes there now
        // (once: later stores are the interface's).
        if (state.live_generation == g &&
            state.last_played_position != OutputCallbackState::kNothingPlayed) {
            shared.position.store(state.last_played_position, kRelease);
            state.last_played_position = OutputCallbackState::kNothingPlayed;
        }
        decay_output_meters(shared);
        return;
    }

    // A play or seek since the range's last frame was handed owns the transport.
    if (state.end_pending && state.end_generation != g)
        state.end_pending = false;
    // Once the last frame is handed the rest of the generation is silence, and
    // no longer an underrun.
    bool taking = playing && !state.end_pending;

    // Frames of an older generation at the front are stale: drop them one by one.
    SpscRing<RingFrame>::Pieces window;
    bool end_in_generation = false;
    std::uint64_t end_frame = 0;
    if (taking) {
        while (const RingFrame* front = state.ring.peek()) {
            if (front->generation == g)
                break;
            state.ring.pop();
        }
        window = state.ring.read_available(n);
        // The mixer publishes the end before it pushes the frames holding it,
        // so the frames just taken come with an end at least that new.
        end_in_generation = shared.end_generation.load(kAcquire) == g;
        end_frame = shared.end_frame_position.load(kRelaxed);
    }

    const std::uint64_t tone = static_cast<std::uint64_t>(state.sample_rate * kChimeToneSeconds);
    std::size_t taken = 0;
    std::uint64_t underruns = 0;
    bool played_any = false;
    bool ended_here = false;
    bool anchored_here = false;
    float peak_l = 0.0f, peak_r = 0.0f;
    double sum_l = 0.0, sum_r = 0.0;

    for (std::size_t i = 0; i < n; ++i) {
        float left = 0.0f;
        float right = 0.0f;
        bool played = false;
        if (taking) {
            while (taken < window.size() && window[taken].generation != g)
                ++taken;
            if (taken == window.size() && taken != 0) {
                // Stale frames took part of the window: look past them.
                state.ring.consume(taken);
                taken = 0;
                window = state.ring.read_available(n - i);
                while (taken < window.size() && window[taken].generation != g)
                    ++taken;
            }
            if (taken < window.size()) {
                const RingFrame& f = window[taken++];
                left = f.left;
                right = f.right;
                played = true;
                played_any = true;
                if (state.live_generation != g) {
                    state.live_generation = g;
                    state.generation_start = state.handed_count;
                    if (shared.heard_anchor_wanted.load(kAcquire) == g) {
                        note_generation_start(state, g, f.position, state.handed_count);
                        anchored_here = true;
                    }
                }
                state.last_played_position = f.position;
                note_handed(state, f.position);
                if (end_in_generation && f.position >= end_frame) {
                    // The last frame of the range.
                    state.end_pending = true;
                    state.end_index = state.handed_count - 1;
                    state.end_generation = g;
                    ended_here = true;
                    taking = false;
                }
            } else if (state.live_generation == g) {
                ++underruns;
            }
        }
        if (!played) {
            note_handed(state, state.live_generation == g ? state.last_played_position
                                                          : OutputCallbackState::kNothingPlayed);
        }
        if (state.chime_active) {
            if (state.chime_pos < 2 * tone) {
                add_chime(state.chime_pos, tone, state.sample_rate, left, right);
                left = std::clamp(left, -kChimeLimit, kChimeLimit);
                right = std::clamp(right, -kChimeLimit, kChimeLimit);
                ++state.chime_pos;
            } else {
                state.chime_active = false;
            }
        }
        float* frame = out.data() + i * c;
        if (c == 1) {
            frame[0] = (left + right) * 0.5f;
        } else {
            frame[0] = left;
            frame[1] = right;
            std::fill(frame + 2, frame + c, 0.0f);
        }
        peak_l = std::max(peak_l, std::abs(left));
        peak_r = std::max(peak_r, std::abs(right));
        sum_l += static_cast<double>(left) * left;
        sum_r += static_cast<double>(right) * right;
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n * c), out.end(), 0.0f);

    state.ring.consume(taken);
    if (playing && !ended_here && !state.end_pending && state.live_generation == g) {
        const std::uint64_t left_queued = state.ring.read_available(state.ring.capacity()).size();
        std::uint64_t lowest = shared.lowest_ring_fill.load(kRelaxed);
        while (left_queued < lowest &&
               !shared.lowest_ring_fill.compare_exchange_weak(lowest, left_queued, kRelaxed)) {
        }
    }
    if (underruns != 0)
        shared.underrun_frames.fetch_add(underruns, kRelaxed);

    // The playhead: the frame being heard, `device_delay` frames before the
    // newest one handed.
    // Nothing is heard yet of what was handed while the device still plays
    // earlier frames; a delay longer than the history is taken as its length.
    const std::uint64_t back = std::min<std::uint64_t>(device_delay, state.handed.size() - 1);
    if (playing && state.handed_count > back) {
        const std::uint64_t heard = state.handed_count - 1 - back;
        if (state.end_pending && heard >= state.end_index) {
            state.end_pending = false;
            state.last_played_position = OutputCallbackState::kNothingPlayed;
            // A play or seek the interface made meanwhile owns the transport now.
            if (shared.seek_generation.load(kAcquire) == g) {
                shared.playing.store(false, kRelease);
                shared.position.store(shared.end_position.load(kRelaxed), kRelease);
            }
        } else if (state.live_generation == g && heard >= state.generation_start &&
                   (played_any || device_delay != 0)) {
            const std::uint64_t position = state.handed[heard & (state.handed.size() - 1)];
            if (position != OutputCallbackState::kNothingPlayed)
                shared.position.store(position, kRelease);
        }
    }

    // A test's stall of this thread right after the play's first frame was
    // handed, before the server has it.
    if (anchored_here) {
        if (const std::uint32_t stall = shared.simulated_output_stall_ms.exchange(0, kRelaxed))
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    }

    if (n == 0) {
        shared.out_peak_l.store(0.0f, kRelaxed);
        shared.out_peak_r.store(0.0f, kRelaxed);
        shared.out_rms_l.store(0.0f, kRelaxed);
        shared.out_rms_r.store(0.0f, kRelaxed);
        return;
    }
    const double frames = static_cast<double>(n);
    shared.out_peak_l.store(peak_l, kRelaxed);
    shared.out_peak_r.store(peak_r, kRelaxed);
    shared.out_rms_l.store(static_cast<float>(std::sqrt(sum_l / frames)), kRelaxed);
    shared.out_rms_r.store(static_cast<float>(std::sqrt(sum_r / frames)), kRelaxed);
}

void output_stream_error(EngineShared& shared, std::string_view text) noexcept {
    (void)shared.stream_error_note.post(text);
    shared.stream_error.store(true, kRelease);
}

void output_server_underrun(OutputCallbackState& state,
                            std::optional<std::uint64_t> at_frame) noexcept {
    state.shared->server_underruns.fetch_add(1, kRelaxed);
    state.dating.underrun(at_frame);
    publish_dating(state);
}

void output_stream_suspended(OutputCallbackState& state, bool suspended) noexcept {
    if (suspended) {
        state.dating.suspended();
        publish_dating(state);
    }
    output_stream_suspended(*state.shared, suspended);
}

void output_stream_suspended(EngineShared& shared, bool suspended) noexcept {
    shared.output_suspended.store(suspended, kRelease);
}

void output_clock_measured(OutputCallbackState& state, const StreamClock& clock) noexcept {
    state.dating.measured(clock, steady_now_ns());
    publish_dating(state);
}

bool decay_output_meters(EngineShared& shared) noexcept {
    bool rest = decay_meter(shared.out_peak_l);
    rest = decay_meter(shared.out_peak_r) && rest;
    rest = decay_meter(shared.out_rms_l) && rest;
    rest = decay_meter(shared.out_rms_r) && rest;
    return rest;
}

}  // namespace quillet::engine
