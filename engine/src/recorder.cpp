#include "quillet/engine/recorder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/clock_requests.hpp"
#include "quillet/engine/realtime_priority.hpp"
#include "quillet/engine/take_placement.hpp"
#include "take_sync_thread.hpp"

namespace quillet::engine {

std::uint16_t recorded_channels(InputChannelMode mode, std::uint16_t device_channels) {
    if (mode == InputChannelMode::Single || device_channels < 2)
        return 1;
    return 2;
}

PickedChannels picked_channels(InputChannelMode mode, std::uint16_t index,
                               std::uint16_t device_channels) {
    const std::uint16_t last = static_cast<std::uint16_t>(std::max<int>(device_channels, 1) - 1);
    switch (mode) {
        case InputChannelMode::Default:
            return {0, std::min<std::uint16_t>(1, last)};
        case InputChannelMode::Single: {
            const std::uint16_t c = std::min(index, last);
            return {c, c};
        }
        case InputChannelMode::Pair:
            if (device_channels < 2)
                return {0, 0};
            return {std::min(index, last),
                    std::min<std::uint16_t>(
                        static_cast<std::uint16_t>(std::min<int>(index + 1, last)), last)};
    }
    return {0, 0};
}

RecorderSession::~RecorderSession() {
    // The clock watches read the stream, so they go first. Then producer before
    // consumer, all the way down: the stream, then the recorder thread, then
    // the writer.
    input_clock.reset();
    input_loss.reset();
    input_stream.reset();
    if (shared)
        shared->stop_flag.store(true, std::memory_order_release);
    if (recorder_thread.joinable())
        recorder_thread.join();
    if (shared)
        shared->capture_done.store(true, std::memory_order_release);
    if (writer_thread.joinable())
        writer_thread.join();
}

}  // namespace quillet::engine

namespace quillet::engine {

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::string_view kRecorderLog = "quillet_engine::recorder";
}  // namespace

tl::expected<void, EngineError> begin_recording(AudioSystem& audio, std::uint64_t track_id,
                                                std::uint64_t start_frame,
                                                std::uint32_t project_rate) {
    if (!audio.host)
        return tl::unexpected(EngineError::no_input_device());
    std::optional<AudioDeviceInfo> device;
    if (audio.input_device_name) {
        auto devices = audio.host->list_devices(DeviceDirection::Input);
        if (devices) {
            for (auto& d : *devices) {
                if (d.name == *audio.input_device_name) {
                    device = std::move(d);
                    break;
                }
            }
        }
    }
    const bool fallback_needed = audio.input_device_name.has_value() && !device;
    if (!device) {
        auto fallback = audio.host->default_device(DeviceDirection::Input);
        if (!fallback)
            return tl::unexpected(EngineError::no_input_device());
        device = std::move(*fallback);
    }
    const std::uint32_t device_rate = std::max<std::uint32_t>(device->sample_rate, 8000);
    const std::uint16_t device_channels = std::max<std::uint16_t>(device->channels, 1);
    const std::uint16_t channels = recorded_channels(audio.input_channel_mode, device_channels);
    const std::uint32_t rate = std::max<std::uint32_t>(project_rate, 8000);

    auto shared = std::make_shared<RecorderShared>();
    auto sink = core::RecordingSink::create("Mic Recording", rate, channels);
    if (!sink)
        return tl::unexpected(EngineError::core(sink.error()));
    shared->sink.sink.emplace(std::move(*sink));

    auto [producer, consumer] =
        SpscRing<float>::create(static_cast<std::uint64_t>(device_rate) * channels *
                                static_cast<std::uint64_t>(kInputRingSpan.count()) / 1000);
    auto [queue_in, queue_out] =
        SpscRing<float>::create(std::uint64_t{rate} * channels * kWriteQueueSeconds);

    auto input = std::make_shared<InputCallbackState>();
    input->shared = shared;
    input->ring = std::move(producer);
    input->mode = audio.input_channel_mode;
    input->index = audio.input_channel_index;
    input->device_channels = device_channels;
    input->channels = channels;
    StreamRequest request;
    request.device_id = device->id;
    request.sample_rate = device_rate;
    request.channels = device_channels;
    auto stream = audio.host->open_input_stream(
        request,
        make_input_callbacks(
            [input](std::span<const float> in, std::uint16_t) noexcept {
                input_callback(*input, in);
            },
            [shared](std::string_view text) noexcept { input_stream_error(*shared, text); },
            [shared]() noexcept { input_server_overflow(*shared); },
            [shared](bool is_suspended) noexcept { input_suspended(*shared, is_suspended); }));
    if (!stream)
        return tl::unexpected(EngineError::stream(std::move(stream.error().text), device->name));

    RecordingWriterState writer_state;
    writer_state.shared = shared;
    writer_state.write_queue = std::move(queue_out);
    // A test of the real program may have every sync of the take wait.
    if (const char* wait = std::getenv(kSimulatedSyncWaitVariable))
        shared->simulated_sync_wait_ms.store(
            static_cast<std::uint32_t>(std::strtoul(wait, nullptr, 10)), kRelaxed);
    writer_state.syncs = std::make_shared<TakeSyncThread>(shared, shared->sink.sink->file_sync());
    RecorderThreadState thread_state;
    thread_state.shared = shared;
    thread_state.ring = std::move(consumer);
    thread_state.write_queue = std::move(queue_in);
    thread_state.channels = channels;
    thread_state.device_rate = device_rate;
    thread_state.project_rate = rate;
    // The session stops whatever it holds if a thread cannot start.
    auto session = std::make_unique<RecorderSession>();
    session->shared = shared;
    session->input_stream = std::move(*stream);
    session->syncs = writer_state.syncs;
    try {
        // The consumer first: the recorder thread waits for room in its queue.
        session->writer_thread = std::thread([s = std::move(writer_state)]() mutable {
            base::set_current_thread_name(kRecordingWriterThreadName);
            recording_writer_main(std::move(s));
        });
        session->recorder_thread = std::thread([s = std::move(thread_state)]() mutable {
            base::set_current_thread_name(kRecorderThreadName);
            (void)raise_current_audio_thread(AudioThreadRole::Mixing);
            recorder_thread_main(std::move(s));
        });
    } catch (const std::system_error& e) {
        return tl::unexpected(EngineError::stream(e.what()));
    }
    session->track_id = track_id;
    session->start_frame = start_frame;
    session->project_rate = rate;
    session->timeline_rate = std::max<std::uint32_t>(project_rate, 1);
    session->device_rate = device_rate;
    // What the mixer plays is the published snapshot.
    if (audio.engine)
        session->follows_playback = heard_from(*audio.engine->snapshot_cell->load(), start_frame);
    // A take that follows the playback is placed by its input's clock, read
    // from now on. Without the watch the take still records; it is then
    // placed at the playhead and says so.
    if (session->follows_playback) {
        auto watch =
            InputClockWatch::start(*session->input_stream, device_rate, &shared->input_breaks);
        if (watch)
            session->input_clock = std::move(*watch);
        else
            base::log_warn("quillet_engine::recorder", "no clock watch for the take: {}",
                           watch.error());
    }
    // Every take watches for audio its input loses; without the watch it
    // records all the same.
    if (auto loss = InputLossWatch::start(*session->input_stream, device_rate))
        session->input_loss = std::move(*loss);
    else
        base::log_warn(kRecorderLog, "no loss watch for the take: {}", loss.error());
    session->input_device = device->name;
    session->input_is_fallback = fallback_needed;
    session->take_folder = shared->sink.sink->folder();
    session->take_outside_takes_folder = shared->sink.sink->outside_takes_folder();
    audio.recording = std::move(session);
    return {};
}

namespace {

// How long stopping a take may go on reading its input's clock when the
// readings have not settled yet (a take stopped within a few tenths of a
// second of its start).
constexpr std::chrono::milliseconds kInputClockGrace{400};
// The measurements of the output's clock asked for at the end of a take when
// none taken around its play dates it.
constexpr std::size_t kLateOutputReadings = 16;
constexpr std::chrono::milliseconds kLateOutputSpan{30};

struct Placement {
    TakePlacement at;
    bool timing_unknown = false;
    // The input's frames (at the device's rate) up to the last reading its
    // dating rests on; none when the input did not date the take.
    std::optional<std::uint64_t> input_dated_through;
};

// Where the take belongs: see FinishedRecording::start_frame. The output
// callback noted the stream's frame number of the play's first frame; the
// output's clock dates it, and the input's clock dates the take's frames
// (every frame the input stream captured went into the take, in order).
// - The output is dated by the server's measurements of its clock taken
//   around the play's start while the clock ran unbroken (the server's buffer
//   never ran dry, the device was never suspended) from them to the play's
//   first frame: a break moves the frames after it later than the clock said
//   before, so a measurement across one would place the take late.
// - The input is dated by its readings from the start of the take on, once
//   they settled (input_clock_watch.hpp): later losses cannot move it.
// The playhead when the take did not follow the playback; the playhead and
// `timing_unknown` when either clock cannot tell.
Placement placement_of(const AudioSystem& audio, RecorderSession& session) {
    const Placement at_playhead{{session.start_frame, 0}, false, std::nullopt};
    if (!audio.engine || !session.follows_playback || session.playback_generation == 0)
        return at_playhead;
    const EngineShared& engine = *audio.engine->shared;
    // The play was never heard: there is nothing to line up with.
    if (engine.heard_anchor_generation.load(kAcquire) != session.playback_generation)
        return at_playhead;
    const Placement unknown{{session.start_frame, 0}, true, std::nullopt};
    if (!session.input_clock)
        return unknown;
    const std::optional<std::int64_t> input = session.input_clock->settled(kInputClockGrace);
    if (!input) {
        if (session.input_clock->broken())
            base::log_warn(kRecorderLog,
                           "the take's input broke before its clock settled: "
                           "placed at the playhead");
        else
            base::log_warn(kRecorderLog,
                           "the take's input clock never settled: placed at the playhead");
        return unknown;
    }
    const std::uint64_t input_dated_through = session.input_clock->settled_through_frame();

    // The output: the server's measurements of its clock near the play's
    // first frame date it, as they come (OutputDating). When none has yet, a
    // few are asked for now; they count if they are still near that frame
    // (a short take) and the clock has not broken since.
    std::int64_t heard_ns = engine.heard_anchor_time_ns.load(kAcquire);
    AudioStream* output_stream = audio.engine->output_stream.get();
    if (heard_ns == EngineShared::kNoDating && output_stream != nullptr &&
        output_stream == session.playback_stream) {
        ask_for_clock_measurements(*output_stream, kLateOutputReadings, kLateOutputSpan);
        heard_ns = engine.heard_anchor_time_ns.load(kAcquire);
    }
    if (heard_ns == EngineShared::kNoDating) {
        base::log_warn(kRecorderLog,
                       "the output's clock broke around the play's start: the take is placed at "
                       "the playhead");
        return unknown;
    }
    const ClockAnchor heard{engine.heard_anchor_position.load(kRelaxed), heard_ns};
    const ClockAnchor captured{0, *input};
    return {place_take(heard, session.timeline_rate, captured, session.device_rate,
                       session.project_rate),
            false, input_dated_through};
}

// Audio lost before the input's readings settled, or soon enough after that
// the readings it was found by may already lie after it, may have moved the
// input's dating by as much.
constexpr std::chrono::milliseconds kLossNearTheDating{500};

bool loss_may_move_dating(const Placement& placement, const std::optional<InputLoss>& loss,
                          std::uint32_t device_rate) {
    if (!placement.input_dated_through || !loss)
        return false;
    const std::int64_t dated_through = frames_to_ns(*placement.input_dated_through, device_rate) +
                                       std::chrono::nanoseconds(kLossNearTheDating).count();
    return loss->first_hole_at_ns < dated_through;
}

}  // namespace

bool recording_failed(const AudioSystem& audio) {
    if (!audio.recording)
        return false;
    const RecorderShared& s = *audio.recording->shared;
    return s.device_failed.load(kAcquire) || s.write_failed.load(kAcquire);
}

tl::expected<std::optional<FinishedRecording>, EngineError> finish_recording(AudioSystem& audio) {
    if (audio.engine)
        audio.engine->shared->playing.store(false, kRelease);
    if (!audio.recording)
        return std::optional<FinishedRecording>{};
    std::unique_ptr<RecorderSession> session = std::move(audio.recording);
    // Asked while the input still runs.
    const std::optional<InputLoss> input_loss =
        session->input_loss ? session->input_loss->finish() : std::nullopt;
    Placement placement = placement_of(audio, *session);
    if (loss_may_move_dating(placement, input_loss, session->device_rate)) {
        base::log_warn(kRecorderLog,
                       "the take's input lost audio before its dating was sure: placed at the "
                       "playhead");
        placement = {{session->start_frame, 0}, true, std::nullopt};
    }
    session->input_clock.reset();
    session->input_loss.reset();
    // Producers stop before their consumers: everything captured reaches the
    // file.
    session->input_stream.reset();
    session->shared->stop_flag.store(true, kRelease);
    if (session->recorder_thread.joinable())
        session->recorder_thread.join();
    session->shared->capture_done.store(true, kRelease);
    if (session->writer_thread.joinable())
        session->writer_thread.join();
    // Everything is in the file; its last sync goes on apart, and the take is
    // handed over now.
    if (session->syncs)
        audio.syncing_takes.push_back({session->shared, std::move(session->syncs)});
    RecorderShared& shared = *session->shared;
    // The input stream's error, left by its callback, is logged here.
    std::optional<std::string> device_error = shared.device_error_note.take();
    if (device_error) {
        base::log_error("quillet_engine::recorder", "{} input stream error: {}", kAudioSystemName,
                        *device_error);
    }

    std::optional<core::RecordingSink> sink;
    {
        std::unique_lock lock(shared.sink.lock);
        if (shared.sink.sink) {
            sink.emplace(std::move(*shared.sink.sink));
            shared.sink.sink.reset();
        }
    }
    if (!sink)
        return tl::unexpected(EngineError::stream("Recording sink already finalized"));
    core::RecordingSink::Finished finished = std::move(*sink).finish();
    if (!finished.asset)
        return tl::unexpected(EngineError::core(finished.asset.error()));

    FinishedRecording out;
    out.track_id = session->track_id;
    out.start_frame = placement.at.start_frame;
    out.source_offset = placement.at.source_offset;
    out.timing_unknown = placement.timing_unknown;
    out.input_loss = input_loss;
    if (input_loss) {
        base::log_warn(kRecorderLog,
                       "the take's input lost {:.3f} s of audio in {} hole(s), the "
                       "first {:.3f} s into the take",
                       static_cast<double>(input_loss->lost_ns) / 1e9, input_loss->holes,
                       static_cast<double>(input_loss->first_hole_at_ns) / 1e9);
    }
    out.asset = std::move(*finished.asset);
    if (shared.device_failed.load(kAcquire))
        out.error = EngineError::input_device_lost(
            session->input_device, device_error.value_or("The input device failed"));
    else if (finished.write_error)
        out.error = EngineError::core(*finished.write_error);
    else if (const auto lost = shared.dropped_frames.load(kRelaxed); lost != 0)
        out.error = EngineError::input_frames_lost(lost);
    return std::optional<FinishedRecording>(std::move(out));
}

std::vector<SyncedTake> collect_synced_takes(AudioSystem& audio) {
    std::vector<SyncedTake> synced;
    auto& takes = audio.syncing_takes;
    for (auto it = takes.begin(); it != takes.end();) {
        const std::optional<core::CoreResult<void>> outcome =
            it->syncs ? it->syncs->last_outcome() : core::CoreResult<void>{};
        if (!outcome) {
            ++it;
            continue;
        }
        SyncedTake take;
        take.frames_on_disk = it->shared->frames_on_disk.load(kAcquire);
        if (!*outcome)
            take.error = outcome->error();
        synced.push_back(std::move(take));
        // Its sync has ended: the thread goes without a wait.
        it = takes.erase(it);
    }
    return synced;
}

}  // namespace quillet::engine
