// A stream on one sink (output) or source (input), pinned to it.
//
// Threads: the constructor, `connect` and the destructor are ordinary code and
// take the main loop's lock. `on_write` / `on_read` are the real-time data
// callbacks (pulse_stream_realtime.cpp, with the underflow, overflow and
// suspension reports) and `on_state` the error path; libpulse calls them all
// on its main loop thread with the lock already held, so the
// flags below, which only that lock guards, need no atomics, and the destructor
// (holding the lock) knows no callback is running while it unhooks them.
#pragma once

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pulse/pulse_connection.hpp"
#include "quillet/engine/audio_device.hpp"

namespace quillet::engine::pulse {

// What the host found out about the device before opening it.
struct DeviceRecord {
    AudioDeviceInfo info;
    pa_sample_spec sample_format{};
    pa_channel_map map{};
    bool is_monitor = false;
};

class PulseStream final : public AudioStream {
  public:
    PulseStream(std::shared_ptr<PulseConnection> connection, DeviceRecord device,
                std::unique_ptr<OutputStreamCallbacks> output);
    PulseStream(std::shared_ptr<PulseConnection> connection, DeviceRecord device,
                std::unique_ptr<InputStreamCallbacks> input);
    ~PulseStream() override;

    // Creates the server's stream at `rate` and `channels` (0: the device's own)
    // and waits until it runs.
    DeviceResult<void> connect(std::uint32_t rate, std::uint16_t channels);

    const AudioDeviceInfo& device() const override { return device_.info; }
    std::uint32_t sample_rate() const override { return rate_; }
    std::uint16_t channels() const override { return channels_; }
    DeviceResult<StreamClock> clock() override;

  private:
    static void on_state(pa_stream* stream, void* userdata);
    // Real-time.
    static void on_write(pa_stream* stream, std::size_t bytes, void* userdata) noexcept;
    static void on_read(pa_stream* stream, std::size_t bytes, void* userdata) noexcept;
    static void on_underflow(pa_stream* stream, void* userdata) noexcept;
    static void on_suspended(pa_stream* stream, void* userdata) noexcept;
    static void on_overflow(pa_stream* stream, void* userdata) noexcept;
    static void on_timing_update(pa_stream* stream, void* userdata) noexcept;
    // The stream's clock as the server's timing figures give it; none when
    // they do not place the stream's frames.
    std::optional<StreamClock> clock_of(const pa_timing_info& info) const noexcept;
    void deliver_silence(std::size_t frames) noexcept;

    void report_failure();
    // Says in the log how much of a record stream the server keeps for a late
    // client: what it granted, which may be less than was asked.
    void log_granted_backlog() const;

    std::shared_ptr<PulseConnection> connection_;
    DeviceRecord device_;
    std::unique_ptr<OutputStreamCallbacks> output_;
    std::unique_ptr<InputStreamCallbacks> input_;
    pa_stream* stream_ = nullptr;
    std::uint32_t rate_ = 0;
    std::uint16_t channels_ = 0;
    std::size_t frame_bytes_ = 0;
    // Handed to `capture` for the gaps the server marks in a capture.
    std::vector<float> silence_;

    // Guarded by the main loop's lock.
    bool running_ = false;         // reached the ready state once
    bool error_reported_ = false;  // `stream_error` was called
};

}  // namespace quillet::engine::pulse
