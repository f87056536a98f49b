#include "pulse/pulse_stream.hpp"

#include <fmt/format.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "quillet/base/log.hpp"
#include "quillet/engine/take_placement.hpp"

namespace quillet::engine::pulse {
namespace {

// Output: 80 ms queued at the server for our stream, refilled in 10 ms
// requests, with the device itself asked for 10 ms (early requests). A late
// wake-up of our client thread eats into the queue, so it rides out about 70 ms
// (measured on the test server: the queue of 30 ms that latency adjustment left
// out of a 40 ms target underran at every 40 ms stall; this one ran clean
// through 70 ms stalls, at about 85 ms from write to ear, which the playhead
// takes into account). After an underrun the stream starts again as soon as
// one request's worth is back, not after a whole target.
constexpr std::uint32_t kTargetLatencyMs = 80;
constexpr std::uint32_t kRequestMs = 10;
constexpr std::uint32_t kPrebufferMs = 10;
// Input: fragments of 10 ms, and kInputBacklog kept at the server for a client
// that comes late before anything is lost. The server caps what it keeps
// (PulseAudio: 4 MiB of a record stream, less than asked at high rates on many
// channels), so the log says what it granted.
constexpr std::uint32_t kFragmentMs = 10;
constexpr auto kCaptureBacklogMs = static_cast<std::uint32_t>(kInputBacklog.count());
constexpr std::size_t kSilenceFrames = 1024;
constexpr pa_usec_t kCloseTimeout = PA_USEC_PER_SEC;

void on_closing_state(pa_stream*, void* userdata) {
    wake_waiter(static_cast<pa_threaded_mainloop*>(userdata));
}

// The steady clock's reading at the wall-clock time `at`, which is what the
// server stamps its timing figures with.
std::int64_t steady_time_of(const timeval& at) {
    const std::int64_t before = steady_now_ns();
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    const std::int64_t after = steady_now_ns();
    const std::int64_t wall_ns =
        static_cast<std::int64_t>(wall.tv_sec) * 1'000'000'000 + wall.tv_nsec;
    const std::int64_t at_ns = static_cast<std::int64_t>(at.tv_sec) * 1'000'000'000 +
                               static_cast<std::int64_t>(at.tv_usec) * 1000;
    return before + (after - before) / 2 - (wall_ns - at_ns);
}

std::uint32_t bytes_for(std::uint32_t ms, std::uint32_t rate, std::size_t frame_bytes) {
    const std::uint64_t frames = std::max<std::uint64_t>(1, std::uint64_t{rate} * ms / 1000);
    return static_cast<std::uint32_t>(frames * frame_bytes);
}

}  // namespace

PulseStream::PulseStream(std::shared_ptr<PulseConnection> connection, DeviceRecord device,
                         std::unique_ptr<OutputStreamCallbacks> output)
    : connection_(std::move(connection)), device_(std::move(device)), output_(std::move(output)) {}

PulseStream::PulseStream(std::shared_ptr<PulseConnection> connection, DeviceRecord device,
                         std::unique_ptr<InputStreamCallbacks> input)
    : connection_(std::move(connection)), device_(std::move(device)), input_(std::move(input)) {}

PulseStream::~PulseStream() {
    if (stream_ != nullptr) {
        PulseLock lock(*connection_);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, on_closing_state, connection_->loop());
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
            // Wait (briefly) for the server to take the stream off the device, so
            // that a dropped stream is really gone, as a caller reopening the
            // device expects.
            if (pa_stream_disconnect(stream_) == 0) {
                pa_stream* stream = stream_;
                connection_->wait(
                    [stream] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); },
                    kCloseTimeout);
            }
        }
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    // Only now, with the callbacks unhooked under the lock, may they go.
    output_.reset();
    input_.reset();
}

DeviceResult<void> PulseStream::connect(std::uint32_t rate, std::uint16_t channels) {
    const bool is_output = output_ != nullptr;
    rate_ = rate != 0 ? rate : device_.sample_format.rate;
    channels_ = channels != 0 ? channels : device_.sample_format.channels;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, rate_, static_cast<std::uint8_t>(channels_)};
    if (channels_ > PA_CHANNELS_MAX || pa_sample_spec_valid(&format) == 0) {
        return tl::unexpected(
            DeviceError{fmt::format("Unsupported stream format for \"{}\": {} Hz, {} channels",
                                    device_.info.name, rate_, channels_)});
    }
    frame_bytes_ = pa_frame_size(&format);
    // The device's own layout when the channel counts agree, so nothing is remixed.
    pa_channel_map map = device_.map;
    if (channels_ != device_.sample_format.channels || pa_channel_map_valid(&map) == 0)
        pa_channel_map_init_extend(&map, channels_, PA_CHANNEL_MAP_DEFAULT);
    if (!is_output)
        silence_.assign(kSilenceFrames * channels_, 0.0f);

    // The thread that will run our data callbacks gets the audio threads'
    // scheduling before the first one runs.
    connection_->raise_loop_thread();

    PulseLock lock(*connection_);
    if (!connection_->ready()) {
        return tl::unexpected(DeviceError{
            fmt::format("Sound server connection lost: {}", connection_->error_text())});
    }
    stream_ = pa_stream_new(connection_->context(),
                            is_output ? "Quillet playback" : "Quillet recording", &format, &map);
    if (stream_ == nullptr) {
        return tl::unexpected(DeviceError{fmt::format(
            "Cannot create a stream on \"{}\": {}", device_.info.name, connection_->error_text())});
    }
    pa_stream_set_state_callback(stream_, on_state, this);

    pa_buffer_attr attr{};
    constexpr auto kServerChooses = static_cast<std::uint32_t>(-1);
    // Never move to another device: when this one goes, the stream fails and
    // says so, and the engine decides where to go next.
    int rc = 0;
    if (is_output) {
        attr.maxlength = kServerChooses;
        attr.tlength = bytes_for(kTargetLatencyMs, rate_, frame_bytes_);
        attr.minreq = bytes_for(kRequestMs, rate_, frame_bytes_);
        attr.prebuf = bytes_for(kPrebufferMs, rate_, frame_bytes_);
        attr.fragsize = kServerChooses;
        // Timing updates let the write callback know how much is still queued
        // ahead of the listener.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_DONT_MOVE | PA_STREAM_EARLY_REQUESTS | PA_STREAM_INTERPOLATE_TIMING |
            PA_STREAM_AUTO_TIMING_UPDATE);
        pa_stream_set_write_callback(stream_, on_write, this);
        pa_stream_set_underflow_callback(stream_, on_underflow, this);
        pa_stream_set_suspended_callback(stream_, on_suspended, this);
        pa_stream_set_latency_update_callback(stream_, on_timing_update, this);
        rc = pa_stream_connect_playback(stream_, device_.info.id.c_str(), &attr, flags, nullptr,
                                        nullptr);
    } else {
        attr.maxlength = bytes_for(kCaptureBacklogMs, rate_, frame_bytes_);
        attr.tlength = kServerChooses;
        attr.minreq = kServerChooses;
        attr.prebuf = kServerChooses;
        attr.fragsize = bytes_for(kFragmentMs, rate_, frame_bytes_);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
        pa_stream_set_read_callback(stream_, on_read, this);
        pa_stream_set_overflow_callback(stream_, on_overflow, this);
        pa_stream_set_suspended_callback(stream_, on_suspended, this);
        rc = pa_stream_connect_record(stream_, device_.info.id.c_str(), &attr, flags);
    }
    if (rc < 0) {
        return tl::unexpected(DeviceError{
            fmt::format("Cannot open \"{}\": {}", device_.info.name, connection_->error_text())});
    }
    pa_stream* stream = stream_;
    const bool settled =
        connection_->wait([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; });
    if (!settled) {
        return tl::unexpected(DeviceError{fmt::format(
            "Cannot open \"{}\": the sound server did not answer in time", device_.info.name)});
    }
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return tl::unexpected(DeviceError{
            fmt::format("Cannot open \"{}\": {}", device_.info.name, connection_->error_text())});
    }
    running_ = true;
    // The state the stream starts in; changes come through on_suspended.
    if (is_output)
        output_->suspended(pa_stream_is_suspended(stream_) == 1);
    else
        log_granted_backlog();
    return {};
}

void PulseStream::log_granted_backlog() const {
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    if (granted == nullptr)
        return;
    const double seconds = static_cast<double>(granted->maxlength) /
                           (static_cast<double>(frame_bytes_) * static_cast<double>(rate_));
    base::log_info("quillet_engine::input",
                   "the server keeps {:.2f} s of \"{}\" for a late client ({} bytes at {} Hz on {} "
                   "channels; {:.2f} s asked)",
                   seconds, device_.info.name, granted->maxlength, rate_, channels_,
                   static_cast<double>(kCaptureBacklogMs) / 1000.0);
}

DeviceResult<StreamClock> PulseStream::clock() {
    PulseLock lock(*connection_);
    if (stream_ == nullptr || !running_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return tl::unexpected(DeviceError{"The stream is not running"});
    // Fresh figures from the server: between its own updates libpulse only
    // estimates.
    if (auto updated =
            connection_->complete(pa_stream_update_timing_info(stream_, nullptr, nullptr));
        !updated)
        return tl::unexpected(updated.error());
    const pa_timing_info* info = pa_stream_get_timing_info(stream_);
    const std::optional<StreamClock> clock = info != nullptr ? clock_of(*info) : std::nullopt;
    if (!clock) {
        return tl::unexpected(DeviceError{fmt::format(
            "No timing from \"{}\": {}", device_.info.name, connection_->error_text())});
    }
    return *clock;
}

std::optional<StreamClock> PulseStream::clock_of(const pa_timing_info& info) const noexcept {
    const bool is_output = output_ != nullptr;
    if ((is_output ? info.read_index_corrupt : info.write_index_corrupt) != 0 ||
        (is_output ? info.read_index : info.write_index) < 0)
        return std::nullopt;
    // Dated by the server's own stamp of when it measured, never by when its
    // answer reached this thread: a reply read late (a busy machine, a thread
    // woken late) would date every frame late by as much.
    const std::int64_t measured = steady_time_of(info.timestamp);
    const auto usec_ns = [](pa_usec_t usec) { return static_cast<std::int64_t>(usec) * 1000; };
    StreamClock clock;
    clock.measured_ns = measured;
    if (is_output) {
        // The device takes frame `read_index` next and plays it after what it
        // already holds.
        clock.frames = static_cast<std::uint64_t>(info.read_index) / frame_bytes_;
        clock.time_ns = measured + usec_ns(info.sink_usec);
        clock.running = info.playing != 0;
    } else {
        // The server queues frame `write_index` for us next; the source holds
        // what it captured since. A monitor's audio leaves its sink before
        // the sink plays it, by the sink's latency (`sink_usec`).
        clock.frames = static_cast<std::uint64_t>(info.write_index) / frame_bytes_;
        clock.time_ns = measured - usec_ns(info.source_usec) + usec_ns(info.sink_usec);
        clock.running = info.playing != 0 && info.write_index > 0;
    }
    return clock;
}

void PulseStream::on_state(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state) && self->running_ && !self->error_reported_)
        self->report_failure();
    wake_waiter(self->connection_->loop());
}

void PulseStream::report_failure() {
    // On the loop thread, which runs the data callbacks: the text is made in a
    // fixed buffer, never in an allocated string.
    error_reported_ = true;
    const int error = pa_context_errno(connection_->context());
    std::array<char, 256> buffer{};
    const std::size_t room = buffer.size() - 1;
    fmt::format_to_n_result<char*> made{};
    if (pa_stream_get_state(stream_) == PA_STREAM_TERMINATED) {
        made = fmt::format_to_n(buffer.data(), room,
                                "The stream on \"{}\" was ended by the sound server",
                                device_.info.name);
    } else if (error == PA_ERR_KILLED) {
        made = fmt::format_to_n(buffer.data(), room,
                                "The device \"{}\" was removed or stopped the stream",
                                device_.info.name);
    } else if (error == PA_ERR_CONNECTIONTERMINATED) {
        made = fmt::format_to_n(buffer.data(), room, "Lost the connection to the sound server");
    } else {
        made = fmt::format_to_n(buffer.data(), room, "The stream on \"{}\" failed: {}",
                                device_.info.name, pa_strerror(error));
    }
    const std::string_view text(buffer.data(), std::min(made.size, room));
    if (output_)
        output_->stream_error(text);
    else
        input_->stream_error(text);
}

}  // namespace quillet::engine::pulse
