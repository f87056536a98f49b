// Recording from an input device into a new clip. Three threads carry a take:
// - the input callback (the sound server client's thread, real-time;
//   src/input_callback.cpp) picks the recorded channels into the input ring
//   (`kInputRingSpan`: what the server keeps for a late client, and a second
//   more);
// - the recorder thread "quillet-recorder" (real-time priority where allowed)
//   drains that ring through the rate converter into the write queue (4 s); it
//   touches no lock and no file, so nothing the interface or the disk does can
//   hold it up;
// - the writer "quillet-rec-io" (ordinary priority) appends the write queue to
//   the take's RecordingSink, which writes the file and keeps the live
//   summaries the interface draws, and every `kTakeSyncInterval` (and once
//   more at the end) has the file synced to the disk, so that a power cut
//   costs at most those last seconds. A disk whose writes stop for a few
//   seconds only fills the queue;
// - the sync thread "quillet-recsync" (ordinary priority, one per take) waits
//   for those syncs, so that a sync that takes longer than the queue holds
//   only delays what is on the disk, never the take. It also ends the take's
//   last sync after the take was handed over (`SyncingTake`), so stopping a
//   take never waits for the disk.
// The interface starts and ends the take.
//
// The writer never takes the sink's outer lock: the sink is there from the
// start of the take until `finish_recording` has joined both threads, and the
// interface reads only the live summaries (which the sink publishes without
// waiting for their reader) and the frame counts.
//
// Faults a take survives:
// - The program stops (a machine swapping, a paused virtual machine, a
//   debugger): what the server kept arrives at once when it goes on, and the
//   ring holds all of it while the recorder catches up, so a stop within the
//   server's backlog costs nothing.
// - The ring fills (the recorder fell more than a second behind what the server
//   kept, or the write queue stayed full longer than it holds): the input
//   callback drops whole frames only, so left and right never swap; the count
//   is reported.
// - A write or a sync fails (disk full, a disk error): the take ends with the
//   error, and what reached the file is kept as the clip.
// - The input device goes away: the take ends with the stream's error and keeps
//   what was recorded until then.
// - The sound server drops input (the program stopped longer than the server
//   keeps a record stream's audio): the take closes up over the hole; its
//   input's clock tells how much was lost and where (input_loss_watch.hpp).
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/recording_sink.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/engine/engine_error.hpp"
#include "quillet/engine/input_clock_watch.hpp"
#include "quillet/engine/input_loss_watch.hpp"
#include "quillet/engine/spsc_ring.hpp"
#include "quillet/engine/stream_error_note.hpp"

namespace quillet::engine {

inline constexpr char kRecorderThreadName[] = "quillet-recorder";
inline constexpr char kRecordingWriterThreadName[] = "quillet-rec-io";

// Which channels of the input device a recording takes.
enum class InputChannelMode : std::uint8_t {
    // Channel 1, or channels 1 and 2 on a device of two or more.
    Default,
    // One channel: the index (clamped to the device).
    Single,
    // Two channels from the index on (clamped), or channel 1 on a mono device.
    Pair,
};

// Recorded channel count for a device of `device_channels` (1 or 2).
std::uint16_t recorded_channels(InputChannelMode mode, std::uint16_t device_channels);
// The device channels (0-based) a frame's recorded samples come from.
struct PickedChannels {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
};
PickedChannels picked_channels(InputChannelMode mode, std::uint16_t index,
                               std::uint16_t device_channels);

// What the input callback, the recorder thread, the writer and the interface
// share.
class TakeSyncThread;

// For the tests that drive the real program: milliseconds every sync of a
// take waits (`RecorderShared::simulated_sync_wait_ms`).
inline constexpr char kSimulatedSyncWaitVariable[] = "QUILLET_SIMULATED_SYNC_WAIT_MS";

struct RecorderShared {
    core::SharedRecordingSink sink;
    // Asks the recorder thread to finish once the input ring is empty.
    std::atomic<bool> stop_flag{false};
    // Set by the recorder thread when everything it will ever queue is queued:
    // the writer finishes once the write queue is empty.
    std::atomic<bool> capture_done{false};
    // Frames appended so far, at the recording rate.
    std::atomic<std::uint64_t> frames_written{0};
    // Of those, the frames the last sync that ended put on the disk (the
    // frames appended before it began): what a power cut would leave of the
    // take. All of them only once the take's last sync has ended, after the
    // take was handed over.
    std::atomic<std::uint64_t> frames_on_disk{0};
    // Largest absolute recorded sample of the last input callback.
    std::atomic<float> input_peak{0.0f};
    // Device frames the input callback dropped whole because the ring was full.
    std::atomic<std::uint64_t> dropped_frames{0};
    // Times the sound server's buffer of our input stream overflowed (audio
    // lost before it reached us).
    std::atomic<std::uint64_t> server_overflows{0};
    // Times the input device was suspended or resumed during the take: its
    // frames after such a break lie later than those before.
    std::atomic<std::uint64_t> input_breaks{0};
    // Set by the input stream's error callback: the device went away or failed.
    std::atomic<bool> device_failed{false};
    // The input stream's error text, left before `device_failed` is set.
    StreamErrorNote device_error_note;
    // Set by the writer when an append or a sync failed (the sink keeps the
    // error).
    std::atomic<bool> write_failed{false};

    // Headroom, for measuring (nothing acts on them): the longest time the
    // recorder thread left the input ring alone, the longest append of the
    // writer, the longest wait of a sync, and the most samples the write queue
    // held.
    std::atomic<std::uint64_t> longest_drain_gap_ns{0};
    std::atomic<std::uint64_t> longest_write_ns{0};
    std::atomic<std::uint64_t> longest_sync_ns{0};
    std::atomic<std::uint64_t> most_queued_samples{0};
    // For tests: when set, the recorder thread sleeps this long before it next
    // drains the input ring (once), as a stopped program or a busy machine
    // would hold it.
    std::atomic<std::uint32_t> simulated_recorder_stall_ms{0};
    // For benchmarks and tests: when set, the writer sleeps this long before
    // its next append (once), as a disk that stops would hold it.
    std::atomic<std::uint32_t> simulated_disk_stall_ms{0};
    // For benchmarks and tests: while set, every sync waits this long before
    // it waits on the disk, as a slow disk would hold it (a wait under way
    // ends early once it is cleared). The program takes it from
    // `kSimulatedSyncWaitVariable`.
    std::atomic<std::uint32_t> simulated_sync_wait_ms{0};
};

// The running recording.
struct RecorderSession {
    std::shared_ptr<RecorderShared> shared;
    // Id of the armed track that receives the clip.
    std::uint64_t track_id = 0;
    // Timeline frame where the recording started: the playhead.
    std::uint64_t start_frame = 0;
    // Project rate at the start: the recording's rate (at least 8000).
    std::uint32_t project_rate = 48000;
    // The timeline's own rate (the project's) and the input device's.
    std::uint32_t timeline_rate = 48000;
    std::uint32_t device_rate = 48000;
    // Something on the timeline is heard from `start_frame` on (an audible
    // clip ends after it), so the take follows the playback.
    bool follows_playback = false;
    // The play the take was recorded over, set by the take's first `play`:
    // its transport generation (0 for none) and the output stream it began on
    // (only compared, never followed: a device change replaces it).
    std::uint64_t playback_generation = 0;
    const AudioStream* playback_stream = nullptr;
    // The input device recorded from, and whether it stands in for the chosen
    // one (`AudioSystem::input_device_name`), which was not there.
    std::string input_device;
    bool input_is_fallback = false;
    // The folder of the take's file, and whether it is the temporary folder
    // because the takes folder could not hold the take: a boot may empty it.
    std::filesystem::path take_folder;
    bool take_outside_takes_folder = false;
    std::unique_ptr<AudioStream> input_stream;
    // Reads the input's clock while the take follows the playback; dropped
    // before the stream.
    std::unique_ptr<InputClockWatch> input_clock;
    // Reads the input's clock all through the take for audio lost before it
    // reached us; dropped before the stream.
    std::unique_ptr<InputLossWatch> input_loss;
    // "quillet-recorder" and "quillet-rec-io".
    std::thread recorder_thread;
    std::thread writer_thread;
    // "quillet-recsync", shared with the writer; its last reference waits for
    // the take's last sync.
    std::shared_ptr<TakeSyncThread> syncs;

    RecorderSession() = default;
    RecorderSession(RecorderSession&&) = default;
    RecorderSession& operator=(RecorderSession&&) = default;
    // Stops the stream and the threads; the file is removed with the sink.
    ~RecorderSession();
};

struct AudioSystem;

// Opens the input device (`AudioSystem::input_device_name`, else, also when
// that device is gone, the server's default input), creates the take's sample
// file at max(`project_rate`, 8000) and starts "quillet-recorder". The caller
// chose the track and the start frame.
tl::expected<void, EngineError> begin_recording(AudioSystem& audio, std::uint64_t track_id,
                                                std::uint64_t start_frame,
                                                std::uint32_t project_rate);

// A take that ended.
struct FinishedRecording {
    std::uint64_t track_id = 0;
    // Where the take belongs: recorded over the playback, at the frame of the
    // playback that was being heard when its first frame was captured (the
    // latencies of output and input taken out); otherwise at the playhead where
    // it started.
    std::uint64_t start_frame = 0;
    // Frames at the start of the file that lie before the timeline's start:
    // the clip begins this far into the take.
    std::uint64_t source_offset = 0;
    // What reached the disk; kept even when the take ended with an error.
    core::AssetRef asset;
    // The take followed the playback, but when its input captured its frames,
    // or when the play was heard, could not be told: it starts at the
    // playhead and may not line up with what was heard.
    bool timing_unknown = false;
    // Audio the input lost before it reached the take (the sound server
    // dropped it): the take closes up over the hole.
    std::optional<InputLoss> input_loss;
    // Why the take ended early or lost audio (the input device failed, a write
    // failed, the recorder fell behind); none for a clean take.
    std::optional<EngineError> error;
};

// Ends the running take: stops playback, the input stream and then the
// threads (everything captured reaches the file), and turns the file into an
// asset. Never waits for the disk: the take's last sync goes on apart, in
// `AudioSystem::syncing_takes`. None when no take was running; an error only
// when no asset could be made.
tl::expected<std::optional<FinishedRecording>, EngineError> finish_recording(AudioSystem& audio);

// A finished take whose last sync goes on apart. The take counts as on the
// disk only once that sync has ended without error (`frames_on_disk` then
// holds all of it). Dropping the last copy waits for the sync to end; the
// program's end lets go first of the takes it need not wait for
// (`takes_to_wait_for`).
struct SyncingTake {
    std::shared_ptr<RecorderShared> shared;
    std::shared_ptr<TakeSyncThread> syncs;
};

// A take's last sync that has ended.
struct SyncedTake {
    // Frames on the disk: the whole take, unless the sync failed.
    std::uint64_t frames_on_disk = 0;
    // Why the take is not all on the disk.
    std::optional<core::CoreError> error;
};

// At the program's end, once everything that removes or keeps a take's file
// has run (the project, its history and the engine gone, the end by a signal
// done): the takes whose last sync still guards something, their file where
// it was made, for the next start to recover; dropping them waits for their
// syncs. The others (discarded, saved in "Recovered", held by a saved project
// whose save synced its own file) are let go: their syncs end with the
// process, unwaited for. Never waits.
std::vector<SyncingTake> takes_to_wait_for(std::vector<SyncingTake> takes);

// The takes of `audio.syncing_takes` whose last sync has ended, taken out of
// it. Never waits: for the interface thread, once a frame.
std::vector<SyncedTake> collect_synced_takes(AudioSystem& audio);

// The running take has failed (its device went away or a write failed) and
// should be ended now.
bool recording_failed(const AudioSystem& audio);

// The input ring holds this much audio at the device's rate: all the server
// keeps for a client that comes late (kInputBacklog), which arrives at once
// after a stall of the program, and a second more for the recorder thread to
// get going again meanwhile.
inline constexpr std::chrono::milliseconds kInputRingSpan = kInputBacklog + std::chrono::seconds(1);
// The write queue holds this much audio at the recording rate.
inline constexpr std::uint32_t kWriteQueueSeconds = 4;
// How often the writer has the take's file synced to the disk: the most a
// power cut takes from a take, while the disk keeps up. Each sync waits on the
// disk on the sync thread; a sync that takes longer delays the next one.
inline constexpr std::chrono::milliseconds kTakeSyncInterval{2000};

// Input callback, recorder thread and writer, exposed for tests.
struct InputCallbackState {
    std::shared_ptr<RecorderShared> shared;
    SpscRing<float>::Producer ring;
    InputChannelMode mode = InputChannelMode::Default;
    std::uint16_t index = 0;
    std::uint16_t device_channels = 1;
    std::uint16_t channels = 1;
};
void input_callback(InputCallbackState& state, std::span<const float> interleaved) noexcept;
// The input stream's error callback: leaves the text in `device_error_note` and
// sets `device_failed`. Allocates nothing.
void input_stream_error(RecorderShared& shared, std::string_view text) noexcept;
void input_server_overflow(RecorderShared& shared) noexcept;
// The input device was suspended or resumed: counted in `input_breaks`.
void input_suspended(RecorderShared& shared, bool is_suspended) noexcept;

struct RecorderThreadState {
    std::shared_ptr<RecorderShared> shared;
    SpscRing<float>::Consumer ring;
    SpscRing<float>::Producer write_queue;
    std::uint16_t channels = 1;
    std::uint32_t device_rate = 48000;
    std::uint32_t project_rate = 48000;
};
// The body of "quillet-recorder": input ring -> converter -> write queue, until
// `stop_flag` and an empty ring; then flushes the converter, queues the rest and
// sets `capture_done`.
void recorder_thread_main(RecorderThreadState state);

struct RecordingWriterState {
    std::shared_ptr<RecorderShared> shared;
    SpscRing<float>::Consumer write_queue;
    std::shared_ptr<TakeSyncThread> syncs;
};
// The body of "quillet-rec-io": write queue -> sink, syncing the sink's file
// every `kTakeSyncInterval` on `syncs`, until `capture_done` and an empty
// queue; then flushes the sink and asks `syncs` for the last sync, without
// waiting for it.
void recording_writer_main(RecordingWriterState state);

}  // namespace quillet::engine
