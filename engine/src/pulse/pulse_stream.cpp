#include "pulse/pulse_stream.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace quillet::engine::pulse {
namespace {

// About 40 ms of audio queued at the server, refilled in 10 ms requests: short
// enough for a responsive transport, long enough to ride out a busy machine.
constexpr std::uint32_t kTargetLatencyMs = 40;
constexpr std::uint32_t kRequestMs = 10;
constexpr std::size_t kSilenceFrames = 1024;
constexpr pa_usec_t kCloseTimeout = PA_USEC_PER_SEC;

void on_closing_state(pa_stream*, void* userdata) {
    wake_waiter(static_cast<pa_threaded_mainloop*>(userdata));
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
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    // Never move to another device: when this one goes, the stream fails and
    // says so, and the engine decides where to go next.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    int rc = 0;
    if (is_output) {
        attr.tlength = bytes_for(kTargetLatencyMs, rate_, frame_bytes_);
        attr.minreq = bytes_for(kRequestMs, rate_, frame_bytes_);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        pa_stream_set_write_callback(stream_, on_write, this);
        rc = pa_stream_connect_playback(stream_, device_.info.id.c_str(), &attr, flags, nullptr,
                                        nullptr);
    } else {
        attr.tlength = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = bytes_for(kRequestMs, rate_, frame_bytes_);
        pa_stream_set_read_callback(stream_, on_read, this);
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
    return {};
}

void PulseStream::on_state(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state) && self->running_ && !self->error_reported_)
        self->report_failure();
    wake_waiter(self->connection_->loop());
}

void PulseStream::report_failure() {
    error_reported_ = true;
    const int error = pa_context_errno(connection_->context());
    std::string text;
    if (pa_stream_get_state(stream_) == PA_STREAM_TERMINATED) {
        text = fmt::format("The stream on \"{}\" was ended by the sound server", device_.info.name);
    } else if (error == PA_ERR_KILLED) {
        text =
            fmt::format("The device \"{}\" was removed or stopped the stream", device_.info.name);
    } else if (error == PA_ERR_CONNECTIONTERMINATED) {
        text = "Lost the connection to the sound server";
    } else {
        text =
            fmt::format("The stream on \"{}\" failed: {}", device_.info.name, pa_strerror(error));
    }
    if (output_)
        output_->stream_error(text);
    else
        input_->stream_error(text);
}

}  // namespace quillet::engine::pulse
