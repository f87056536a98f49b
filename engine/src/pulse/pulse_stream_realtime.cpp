// The real-time data path of the streams. These functions run on the main loop
// thread for every request of the server, with the loop's lock held by libpulse
// itself (so they never take it). They never lock, allocate, log or wait: the
// output side renders straight into the server's own buffer, obtained with
// pa_stream_begin_write from libpulse's preallocated pool, and the input side
// hands the server's fragments to the callbacks in place.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "pulse/pulse_stream.hpp"

namespace quillet::engine::pulse {

void PulseStream::on_write(pa_stream* stream, std::size_t bytes, void* userdata) noexcept {
    auto* self = static_cast<PulseStream*>(userdata);
    const std::size_t frame_bytes = self->frame_bytes_;
    // What is still queued ahead of the listener: from the timing information
    // libpulse keeps (no request to the server here).
    std::uint64_t delay = 0;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) == 0 && negative == 0)
        delay = latency * self->rate_ / PA_USEC_PER_SEC;
    while (bytes >= frame_bytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr)
            return;
        const std::size_t frames = std::min(size, bytes) / frame_bytes;
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        const std::size_t samples = frames * self->channels_;
        self->output_->render_delayed(std::span<float>(static_cast<float*>(data), samples),
                                      self->channels_, delay);
        if (pa_stream_write(stream, data, frames * frame_bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= frames * frame_bytes;
        delay += frames;
    }
}

// The server says where its buffer ran dry as a byte index of the stream,
// counted like the frames written (-1 when it cannot tell).
void PulseStream::on_underflow(pa_stream* stream, void* userdata) noexcept {
    auto* self = static_cast<PulseStream*>(userdata);
    const std::int64_t at = pa_stream_get_underflow_index(stream);
    self->output_->server_underrun(
        at >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(at) / self->frame_bytes_)
                : std::nullopt);
}

// A suspended sink asks for nothing, so the write callback stops: the device's
// state is the only sign that no audio is being played. A suspended source
// captures nothing, and its frames resume later than they stopped.
void PulseStream::on_suspended(pa_stream* stream, void* userdata) noexcept {
    auto* self = static_cast<PulseStream*>(userdata);
    const bool is_suspended = pa_stream_is_suspended(stream) == 1;
    if (self->output_)
        self->output_->suspended(is_suspended);
    else
        self->input_->suspended(is_suspended);
}

// Each answer to a timing request, ours or libpulse's own periodic ones,
// comes here in order with the underrun and suspension reports.
void PulseStream::on_timing_update(pa_stream* stream, void* userdata) noexcept {
    auto* self = static_cast<PulseStream*>(userdata);
    const pa_timing_info* info = pa_stream_get_timing_info(stream);
    if (info == nullptr || !self->output_)
        return;
    if (const std::optional<StreamClock> clock = self->clock_of(*info))
        self->output_->clock_measured(*clock);
}

void PulseStream::on_overflow(pa_stream*, void* userdata) noexcept {
    static_cast<PulseStream*>(userdata)->input_->server_overflow();
}

// The server hands captured audio in whole frames (its record queue realigns
// what arrives), so a fragment never splits a frame.
void PulseStream::on_read(pa_stream* stream, std::size_t, void* userdata) noexcept {
    auto* self = static_cast<PulseStream*>(userdata);
    for (;;) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(stream, &data, &size) < 0 || size == 0)
            return;
        const std::size_t frames = size / self->frame_bytes_;
        if (data == nullptr) {
            // A gap the server could not fill: keep the timing with silence.
            self->deliver_silence(frames);
        } else if (frames > 0) {
            self->input_->capture(
                std::span<const float>(static_cast<const float*>(data), frames * self->channels_),
                self->channels_);
        }
        pa_stream_drop(stream);
    }
}

void PulseStream::deliver_silence(std::size_t frames) noexcept {
    const std::size_t chunk = silence_.size() / channels_;
    while (frames > 0) {
        const std::size_t n = std::min(frames, chunk);
        input_->capture(std::span<const float>(silence_.data(), n * channels_), channels_);
        frames -= n;
    }
}

}  // namespace quillet::engine::pulse
