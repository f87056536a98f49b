// Recording from an input device into a new clip: the input callback picks the
// recorded channels into the input ring, the recorder thread "quillet-recorder"
// drains it through the rate converter into a RecordingSink, and the interface
// starts and ends the take.
//
// Faults a take survives:
// - The ring fills (the recorder fell a second behind): the input callback drops
//   whole frames only, so left and right never swap; the count is reported.
// - A write fails (disk full): the take ends with the error, and what reached
//   the disk is kept as the clip.
// - The input device goes away: the take ends with the stream's error and keeps
//   what was recorded until then.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "quillet/core/asset.hpp"
#include "quillet/core/recording_sink.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/engine/engine_error.hpp"
#include "quillet/engine/spsc_ring.hpp"

namespace quillet::engine {

inline constexpr char kRecorderThreadName[] = "quillet-recorder";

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

// What the input callback, the recorder thread and the interface share.
struct RecorderShared {
    core::SharedRecordingSink sink;
    std::atomic<bool> stop_flag{false};
    // Frames appended so far, at the recording rate.
    std::atomic<std::uint64_t> frames_written{0};
    // Largest absolute recorded sample of the last input callback.
    std::atomic<float> input_peak{0.0f};
    // Device frames the input callback dropped whole because the ring was full.
    std::atomic<std::uint64_t> dropped_frames{0};
    // Set by the input stream's error callback: the device went away or failed.
    std::atomic<bool> device_failed{false};
    // Set by the recorder thread when an append failed (the sink keeps the error).
    std::atomic<bool> write_failed{false};
    // The input stream's error text; written once before `device_failed` is set.
    std::string device_error;
};

// The running recording.
struct RecorderSession {
    std::shared_ptr<RecorderShared> shared;
    // Id of the armed track that receives the clip.
    std::uint64_t track_id = 0;
    // Timeline frame where the recording started.
    std::uint64_t start_frame = 0;
    // Project rate at the start: the recording's rate (at least 8000).
    std::uint32_t project_rate = 48000;
    std::unique_ptr<AudioStream> input_stream;
    std::thread writer_thread;

    RecorderSession() = default;
    RecorderSession(RecorderSession&&) = default;
    RecorderSession& operator=(RecorderSession&&) = default;
    // Stops the stream and the thread; the file is removed with the sink.
    ~RecorderSession();
};

struct AudioSystem;

// Opens the input device (`AudioSystem::input_device_name`, else the server's
// default input), creates the take's sample file at max(`project_rate`, 8000)
// and starts "quillet-recorder". The caller chose the track and the start frame.
tl::expected<void, EngineError> begin_recording(AudioSystem& audio, std::uint64_t track_id,
                                                std::uint64_t start_frame,
                                                std::uint32_t project_rate);

// A take that ended.
struct FinishedRecording {
    std::uint64_t track_id = 0;
    std::uint64_t start_frame = 0;
    // What reached the disk; kept even when the take ended with an error.
    core::AssetRef asset;
    // Why the take ended early or lost audio (the input device failed, a write
    // failed, the recorder fell behind); none for a clean take.
    std::optional<EngineError> error;
};

// Ends the running take: stops playback, the input stream and then the thread
// (everything captured reaches the file), and turns the file into an asset.
// None when no take was running; an error only when no asset could be made.
tl::expected<std::optional<FinishedRecording>, EngineError> finish_recording(AudioSystem& audio);

// The running take has failed (its device went away or a write failed) and
// should be ended now.
bool recording_failed(const AudioSystem& audio);

// Input callback and recorder thread, exposed for tests.
struct InputCallbackState {
    std::shared_ptr<RecorderShared> shared;
    SpscRing<float>::Producer ring;
    InputChannelMode mode = InputChannelMode::Default;
    std::uint16_t index = 0;
    std::uint16_t device_channels = 1;
    std::uint16_t channels = 1;
};
void input_callback(InputCallbackState& state, std::span<const float> interleaved) noexcept;

struct RecorderThreadState {
    std::shared_ptr<RecorderShared> shared;
    SpscRing<float>::Consumer ring;
    std::uint16_t channels = 1;
    std::uint32_t device_rate = 48000;
    std::uint32_t project_rate = 48000;
};
void recorder_writer(RecorderThreadState state);

}  // namespace quillet::engine
