// The state shared by the interface thread, the mixer thread and the output
// stream's callbacks: transport, one-shot counters and every live meter.
//
// Every field but the wake-up pair is an atomic, and nobody holds a lock to read
// or write one. Orderings:
// - Meters are independent relaxed atomics with one writer each; a reader may see
//   a mixture of two publications, never a torn value.
// - Transport flags and positions use release stores and acquire loads. `seek`
//   stores `position` and `render_from` before incrementing `seek_generation`;
//   `play` stores `render_from` before the increment and sets `playing` after
//   it; every transport change calls `wake_mixer` last. The mixer reads
//   `seek_generation` and then `render_from`, so a generation it sees comes with
//   a start frame at least that new.
// - Counters (`seek_generation`, `meter_reset_counter`, `chime_counter`) change
//   by read-modify-writes.
//
// The end of play (see `end_generation`): the mixer never stops the transport. It
// renders the range plus the chain's latency, marks the last frame it pushes, and
// the output callback, once it has played that frame, clears `playing` and parks
// the playhead at the range end. Until then everything queued is heard.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "quillet/engine/stream_error_note.hpp"

namespace quillet::engine {

inline constexpr std::size_t kSpectrumBandCount = 64;
inline constexpr std::size_t kScopePointCount = 96;
inline constexpr float kSpectrumFloorDb = -96.0f;
inline constexpr float kLoudnessFloor = -70.0f;

struct EngineShared {
    EngineShared();
    EngineShared(const EngineShared&) = delete;
    EngineShared& operator=(const EngineShared&) = delete;

    // [Transport] written by the interface, the mixer and the output callback.

    // Playhead: the timeline frame being heard (the last frame handed to the
    // device, less the device's delay when it reports one).
    std::atomic<std::uint64_t> position{0};
    // Where the mixer starts after a new seek generation.
    std::atomic<std::uint64_t> render_from{0};
    // Transport epoch: every play and seek raises it; ring frames carry the
    // generation they were rendered for and only the current one is played.
    std::atomic<std::uint64_t> seek_generation{1};
    std::atomic<bool> playing{false};
    // Tells the mixer thread to finish.
    std::atomic<bool> shutdown{false};
    // Set by the output stream's error callback; the interface reopens the device.
    std::atomic<bool> stream_error{false};
    // The output device is suspended (by the sound server or the user): it asks
    // for no audio, so the output callback does not run and the transport
    // stands still even while `playing`. Stored (release) by the stream's
    // suspension report, cleared when the stream goes; the mixer lets the meters
    // fall meanwhile and the interface tells the user.
    std::atomic<bool> output_suspended{false};
    // The error's text, left there by the callback (before `stream_error`) and
    // logged by the engine on the interface thread when it next stops or
    // restarts the output.
    StreamErrorNote stream_error_note;
    // The slot id of a live plug-in whose output stopped being finite (its
    // blocks are muted), 0 for none: stored by the mixer once per such run of
    // blocks, taken (exchanged with 0) by the interface, which reports it.
    std::atomic<std::uint64_t> plugin_output_fault_slot{0};

    // The end of play, published by the mixer before it pushes the frames that
    // hold the last one: the generation whose last frame is queued (0 for none),
    // the position stamped on that frame, and where the playhead rests once it
    // has been played (the play range's end, else the project end). Within that
    // generation no earlier frame carries a position at or past
    // `end_frame_position`, so the callback knows the last frame when it plays
    // it. The two positions are stored before the generation (release); read the
    // generation with acquire, after the frames were taken from the ring.
    std::atomic<std::uint64_t> end_generation{0};
    std::atomic<std::uint64_t> end_frame_position{0};
    std::atomic<std::uint64_t> end_position{0};

    // [Take's playback] where the play under a take starts, to place the take
    // where its performer heard the playback. The interface stores the
    // generation of that play in `heard_anchor_wanted` (release) before it
    // starts it; the output callback, when it hands that generation's first
    // frame, stores the frame's position and its number among the frames the
    // stream has handed (counted from the stream's first), then the generation
    // in `heard_anchor_generation` (release). Read the generation with
    // acquire; the other two are that generation's once it matches (each
    // generation starts once, and only the interface thread wants a new one).
    // `heard_anchor_time_ns`: when that frame was heard (steady clock), by
    // the server's measurements of the output's clock near it, in the run of
    // the clock it was heard in (OutputDating); kNoDating while there is none.
    // The stream's thread stores it (release) before the generation, and
    // changes it as measurements and breaks of the clock are reported: lower
    // as measurements come, back to kNoDating when a break turns out to have
    // come before that frame was heard. Read it (acquire) after the
    // generation.
    static constexpr std::int64_t kNoDating = INT64_MAX;
    std::atomic<std::uint64_t> heard_anchor_wanted{0};
    std::atomic<std::uint64_t> heard_anchor_position{0};
    std::atomic<std::uint64_t> heard_anchor_index{0};
    std::atomic<std::int64_t> heard_anchor_time_ns{kNoDating};
    std::atomic<std::uint64_t> heard_anchor_generation{0};

    // [Counters]
    std::atomic<std::uint64_t> meter_reset_counter{0};
    std::atomic<std::uint64_t> chime_counter{0};
    // Frames played as silence while playing for want of a current frame.
    std::atomic<std::uint64_t> underrun_frames{0};
    // Headroom, for measuring how close playback comes to an underrun (nothing
    // in the program acts on them). `lowest_ring_fill`: the fewest frames left
    // queued after the output callback filled a device buffer of a generation
    // it was already playing (a reader restarts it by storing the maximum).
    // `longest_mixer_pass_ns`: the longest mixer pass that rendered frames
    // (restarted by storing 0). Both change by relaxed compare-exchange.
    std::atomic<std::uint64_t> lowest_ring_fill{~std::uint64_t{0}};
    std::atomic<std::uint64_t> longest_mixer_pass_ns{0};
    // What that longest pass did, stored (relaxed) right after it: the blocks
    // it rendered, whether it began a new generation or met a new snapshot, how
    // long the mixer waited for its audio workers once its own share was done,
    // and, while `measure_mixer_passes` is set (two system calls a pass, so for
    // diagnosis only), the page faults (all, and those that read the disk) and
    // the preemptions of the mixer thread during it.
    std::atomic<std::uint32_t> longest_pass_blocks{0};
    // Track renders in it, and how many of them the mixer thread did itself.
    std::atomic<std::uint32_t> longest_pass_tracks{0};
    std::atomic<std::uint32_t> longest_pass_tracks_on_mixer{0};
    std::atomic<bool> longest_pass_new_generation{false};
    std::atomic<bool> longest_pass_new_snapshot{false};
    std::atomic<std::uint64_t> longest_pass_worker_wait_ns{0};
    std::atomic<std::uint64_t> longest_pass_page_faults{0};
    std::atomic<std::uint64_t> longest_pass_disk_faults{0};
    std::atomic<std::uint64_t> longest_pass_preemptions{0};
    std::atomic<bool> measure_mixer_passes{false};
    // The most a sleep of the mixer between passes (1 ms asked) overran: how
    // late the system woke it (relaxed maximum; restarted by storing 0).
    std::atomic<std::uint64_t> longest_mixer_oversleep_ns{0};
    // Times the sound server's own buffer of our output stream ran dry (it then
    // plays silence): reported by the stream, never reset.
    std::atomic<std::uint64_t> server_underruns{0};
    // For tests: the output callback that hands the first frame of the play
    // `heard_anchor_wanted` names sleeps this long (ms) once that block is
    // filled, before the server has it, as a thread held up by the system
    // would; taken (exchanged with 0) when it does. 0 in the program.
    std::atomic<std::uint32_t> simulated_output_stall_ms{0};

    // [Interface choices] relaxed stores by the interface every frame.

    // Track whose compressor reduction (and, unless `spectrum_from_master`,
    // spectrum) is metered; 0 for none.
    std::atomic<std::uint64_t> meter_track_id{0};
    std::atomic<bool> spectrum_from_master{false};

    // [Output meters] written by the output callback, linear.
    alignas(64) std::atomic<float> out_peak_l{0.0f};
    std::atomic<float> out_peak_r{0.0f};
    std::atomic<float> out_rms_l{0.0f};
    std::atomic<float> out_rms_r{0.0f};

    // [Mixer meters] written by the mixer thread; their own cache lines so the
    // callback's and the mixer's stores do not contend.
    alignas(64) std::atomic<float> track_gr_db{0.0f};
    std::atomic<float> master_comp_gr_db{0.0f};
    std::atomic<float> limiter_gr_db{0.0f};
    std::atomic<float> short_term_lufs{kLoudnessFloor};
    std::atomic<float> integrated_lufs{kLoudnessFloor};
    std::atomic<float> true_peak_dbtp{kLoudnessFloor};
    std::atomic<float> true_peak_max_dbtp{kLoudnessFloor};
    std::atomic<float> correlation{0.0f};
    // Total delay compensation of the mix, in milliseconds.
    std::atomic<float> latency_ms{0.0f};
    // Low band first, dB.
    std::array<std::atomic<float>, kSpectrumBandCount> spectrum_bands;
    // Left sample in the upper 16 bits, right in the lower, each a signed 16-bit
    // value scaled by 32767.
    std::array<std::atomic<std::uint32_t>, kScopePointCount> scope_points;

    // [Wake-up] the mixer sleeps on `wake` while stopped. `wake_lock` guards
    // nothing but the wait: see wake_mixer.
    std::mutex wake_lock;
    std::condition_variable wake;
};

using SharedEngineState = std::shared_ptr<EngineShared>;

// Lock `wake_lock`, notify `wake`, unlock. Called after the stores of every
// operation that changes what the mixer must do (play, seek, stop, meter reset,
// recording start, engine stop, resume after a restart). The mixer tests its
// conditions under the same lock before it waits, so no notification is lost.
// Never from the output callback.
void wake_mixer(EngineShared& shared);

// Unpacks one scope point into its left and right samples (-1..+1).
inline void unpack_scope_point(std::uint32_t word, float& left, float& right) {
    left = static_cast<float>(static_cast<std::int16_t>(word >> 16)) / 32767.0f;
    right = static_cast<float>(static_cast<std::int16_t>(word & 0xFFFFu)) / 32767.0f;
}

}  // namespace quillet::engine
