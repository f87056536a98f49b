// The engine's view of the sound system: device lists, the server's current
// default devices, and output and input streams of 32-bit float samples with a
// real-time data callback and an error callback.
//
// `AudioHost` is a small abstract interface so that a unit test may put a fake in
// its place; the real one talks to the sound server (pulse_audio_host.hpp).
//
// Threads:
// - Every `AudioHost` call and every stream destructor is ordinary, blocking,
//   non-real-time code (it talks to the server and waits for its answer). Call
//   them from the interface thread (or another ordinary thread), never from the
//   stream callbacks.
// - `render` and `capture` run on the device layer's audio thread, once per
//   device buffer, and so do `server_underrun`, `server_overflow` and
//   `suspended` (both directions). They must never lock, allocate, log, wait or throw.
// - `stream_error` runs on that same thread, at most once per stream, when the
//   stream fails or its device goes away. It hands the text to an ordinary
//   thread and sets flags (no logging, no allocation there either); it must not
//   drop the stream or call the host: the interface thread reopens the device.
#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillet::engine {

// The sound system the device layer drives, for texts that name it.
inline constexpr std::string_view kAudioSystemName = "PulseAudio";

// One entry of a device list.
struct AudioDeviceInfo {
    // What the user sees and what the preferences remember: the server's
    // description of the device.
    std::string name;
    // Rate and channel count of the device's own (default) configuration.
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    // The name equals the name of the server's current default device of the
    // same direction.
    bool is_default = false;
    // The server's stable name of the sink or source; reopens exactly this device
    // even when two devices share a description.
    std::string id;

    friend bool operator==(const AudioDeviceInfo&, const AudioDeviceInfo&) = default;
};

enum class DeviceDirection { Output, Input };

// A failure of the device layer, with a text for the user.
struct DeviceError {
    std::string text;
};

template <class T>
using DeviceResult = tl::expected<T, DeviceError>;

// How much of an input's audio the sound server is asked to keep for a client
// that comes late (a program stopped, a busy machine) before it drops any:
// after such a stall all of it arrives at once, and what takes it in must have
// room for it. The server may keep less (PulseAudio: at most 4 MiB of a record
// stream); the log says what it granted.
inline constexpr std::chrono::milliseconds kInputBacklog{2000};

struct StreamRequest {
    // The device's `id`; none opens the server's current default device, pinned
    // by its name like any other (a stream never moves to another device).
    std::optional<std::string> device_id;
    // 0 takes the device's own rate / channel count (and its channel layout).
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
};

// Where a stream's frames are in time, as the sound system dated them when it
// measured them (not when its answer arrived): frame number `frames` of the
// stream (counted from its first, in the order the callbacks are handed them)
// is played (output) or was captured (input) at `time_ns` on the steady clock.
struct StreamClock {
    std::uint64_t frames = 0;
    std::int64_t time_ns = 0;
    // The device passes the stream's audio: an output is being played, an
    // input has captured some. Before that, a reading only says when the
    // device would have passed the frames had it been running, which tells
    // nothing of when it did.
    bool running = true;
    // When the server measured (steady clock), by its own stamp. The stamp is
    // on the wall clock, so a reading that waited while the wall clock was
    // stepped is dated off by the step: one measured in the future, or long
    // before it arrived, was.
    std::int64_t measured_ns = 0;
};

// What an output stream calls. The stream owns it and destroys it only after the
// last call has returned.
class OutputStreamCallbacks {
  public:
    virtual ~OutputStreamCallbacks() = default;
    // Real-time: fill every sample of `interleaved` (frames x `channels`).
    virtual void render(std::span<float> interleaved, std::uint16_t channels) noexcept = 0;
    // What the stream calls: `render` with `device_delay`, the frames handed
    // earlier that the device has yet to play before this buffer (0 while
    // unknown). Callbacks that follow what is heard take it.
    virtual void render_delayed(std::span<float> interleaved, std::uint16_t channels,
                                std::uint64_t device_delay) noexcept {
        (void)device_delay;
        render(interleaved, channels);
    }
    // Once, when the stream fails or its device disappears.
    virtual void stream_error(std::string_view text) noexcept = 0;
    // Real-time: the server's buffer of this stream ran dry (it plays
    // silence) when the device was to take the stream's frame `at_frame`
    // next (counted like `StreamClock::frames`); none when the server does not
    // say where.
    virtual void server_underrun(std::optional<std::uint64_t> at_frame) noexcept { (void)at_frame; }
    // Real-time: the device was suspended (true; it takes no audio and asks for
    // none, so `render` is not called) or resumed (false). Called once with the
    // state the stream starts in, then at every change.
    virtual void suspended(bool is_suspended) noexcept { (void)is_suspended; }
    // Real-time: the sound server measured where the stream is (as
    // `AudioStream::clock` returns it), whoever asked: a `clock` call or the
    // device layer's own periodic requests. Called in order with the other
    // reports, so a measurement that comes after an underrun report was
    // taken after that underrun.
    virtual void clock_measured(const StreamClock& clock) noexcept { (void)clock; }
};

// What an input stream calls; owned like `OutputStreamCallbacks`.
class InputStreamCallbacks {
  public:
    virtual ~InputStreamCallbacks() = default;
    // Real-time: the captured frames, interleaved, `channels` samples each.
    virtual void capture(std::span<const float> interleaved, std::uint16_t channels) noexcept = 0;
    // Once, when the stream fails or its device disappears.
    virtual void stream_error(std::string_view text) noexcept = 0;
    // Real-time: the server's buffer of this stream overflowed (audio lost
    // before it reached us).
    virtual void server_overflow() noexcept {}
    // Real-time: the device was suspended (true; it captures nothing) or
    // resumed (false), at every change.
    virtual void suspended(bool is_suspended) noexcept { (void)is_suspended; }
};

// A running stream. Dropping it stops and disconnects it; when the destructor
// returns, no callback of this stream runs any more and its callbacks object is
// destroyed.
class AudioStream {
  public:
    virtual ~AudioStream() = default;
    // The device the stream is pinned to (as listed when it was opened).
    virtual const AudioDeviceInfo& device() const = 0;
    virtual std::uint32_t sample_rate() const = 0;
    virtual std::uint16_t channels() const = 0;
    // Asks the device where the stream is now (ordinary code: it waits for the
    // server's answer; any ordinary thread may ask while the stream lives). An
    // error when the device cannot tell.
    virtual DeviceResult<StreamClock> clock() {
        return tl::unexpected(DeviceError{"The device does not report its timing"});
    }
};

class AudioHost {
  public:
    virtual ~AudioHost() = default;

    // The devices of one direction in the server's order, with `is_default` set
    // from the server's current default. Inputs leave out the monitors of outputs.
    virtual DeviceResult<std::vector<AudioDeviceInfo>> list_devices(DeviceDirection direction) = 0;

    // The server's current default device of one direction, read afresh on every
    // call (`is_default` set). An error when there is none (for input also when
    // the default is the monitor of an output).
    virtual DeviceResult<AudioDeviceInfo> default_device(DeviceDirection direction) = 0;

    // Opens and starts a stream of 32-bit float samples. On failure the callbacks
    // object is destroyed without having been called.
    virtual DeviceResult<std::unique_ptr<AudioStream>> open_output_stream(
        const StreamRequest& request, std::unique_ptr<OutputStreamCallbacks> callbacks) = 0;
    virtual DeviceResult<std::unique_ptr<AudioStream>> open_input_stream(
        const StreamRequest& request, std::unique_ptr<InputStreamCallbacks> callbacks) = 0;
};

// Callbacks objects made of callables: a data function (real-time rules
// apply; a render function may take the device delay as a third argument), an
// error function taking std::string_view, and optionally a function for the
// server's underruns (output; it may take the frame the underrun came at) or
// overflows (input), one taking the device's suspended state and, for output,
// one taking each measurement of its clock.
// Any may hold move-only state (a ring half, say); it lives as long as the
// stream.
struct NoServerReport {
    void operator()() const noexcept {}
};
struct NoSuspendReport {
    void operator()(bool) const noexcept {}
};
struct NoClockReport {
    void operator()(const StreamClock&) const noexcept {}
};

template <class Render, class Error, class Underrun = NoServerReport,
          class Suspend = NoSuspendReport, class Measured = NoClockReport>
std::unique_ptr<OutputStreamCallbacks> make_output_callbacks(Render render, Error error,
                                                             Underrun underrun = {},
                                                             Suspend suspend = {},
                                                             Measured measured = {}) {
    struct Impl final : OutputStreamCallbacks {
        Impl(Render r, Error e, Underrun u, Suspend s, Measured m)
            : render_fn(std::move(r)),
              error_fn(std::move(e)),
              underrun_fn(std::move(u)),
              suspend_fn(std::move(s)),
              measured_fn(std::move(m)) {}
        void render(std::span<float> out, std::uint16_t channels) noexcept override {
            render_delayed(out, channels, 0);
        }
        void render_delayed(std::span<float> out, std::uint16_t channels,
                            std::uint64_t device_delay) noexcept override {
            if constexpr (std::is_invocable_v<Render&, std::span<float>, std::uint16_t,
                                              std::uint64_t>)
                render_fn(out, channels, device_delay);
            else
                render_fn(out, channels);
        }
        void stream_error(std::string_view text) noexcept override { error_fn(text); }
        void server_underrun(std::optional<std::uint64_t> at_frame) noexcept override {
            if constexpr (std::is_invocable_v<Underrun&, std::optional<std::uint64_t>>)
                underrun_fn(at_frame);
            else
                underrun_fn();
        }
        void suspended(bool is_suspended) noexcept override { suspend_fn(is_suspended); }
        void clock_measured(const StreamClock& clock) noexcept override { measured_fn(clock); }
        Render render_fn;
        Error error_fn;
        Underrun underrun_fn;
        Suspend suspend_fn;
        Measured measured_fn;
    };
    return std::make_unique<Impl>(std::move(render), std::move(error), std::move(underrun),
                                  std::move(suspend), std::move(measured));
}

template <class Capture, class Error, class Overflow = NoServerReport,
          class Suspend = NoSuspendReport>
std::unique_ptr<InputStreamCallbacks> make_input_callbacks(Capture capture, Error error,
                                                           Overflow overflow = {},
                                                           Suspend suspend = {}) {
    struct Impl final : InputStreamCallbacks {
        Impl(Capture c, Error e, Overflow o, Suspend s)
            : capture_fn(std::move(c)),
              error_fn(std::move(e)),
              overflow_fn(std::move(o)),
              suspend_fn(std::move(s)) {}
        void capture(std::span<const float> in, std::uint16_t channels) noexcept override {
            capture_fn(in, channels);
        }
        void stream_error(std::string_view text) noexcept override { error_fn(text); }
        void server_overflow() noexcept override { overflow_fn(); }
        void suspended(bool is_suspended) noexcept override { suspend_fn(is_suspended); }
        Capture capture_fn;
        Error error_fn;
        Overflow overflow_fn;
        Suspend suspend_fn;
    };
    return std::make_unique<Impl>(std::move(capture), std::move(error), std::move(overflow),
                                  std::move(suspend));
}

}  // namespace quillet::engine
