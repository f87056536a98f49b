// One connection to the sound server: libpulse's threaded main loop (a thread of
// its own, "quillet-pulse") and one context on it.
//
// libpulse objects may only be touched with the main loop's lock held. Ordinary
// code takes it with `PulseLock`; every callback of libpulse (context, operation
// and stream callbacks, the real-time data callbacks included) runs on the main
// loop thread with that lock already held by the loop itself, so callbacks never
// take it.
#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine::pulse {

// How long ordinary calls wait for the server before giving up: the interface
// thread must not hang on a server that stopped answering.
inline constexpr pa_usec_t kServerTimeout = 5 * PA_USEC_PER_SEC;

class PulseConnection {
  public:
    // Starts the main loop and connects; never spawns a server.
    static DeviceResult<std::shared_ptr<PulseConnection>> connect();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;
    ~PulseConnection();

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // The remaining calls need the lock (`PulseLock`).

    // The context is connected and usable.
    bool ready() const;
    // The context's last error as text.
    std::string error_text() const;
    // Sleeps until `done()` holds or `timeout` has passed; the loop wakes the
    // waiter at every state change of the context, of an operation or of a
    // stream. Returns done().
    bool wait(const std::function<bool()>& done, pa_usec_t timeout = kServerTimeout);
    // Waits for an operation to end and releases it. An error when it failed,
    // timed out (it is then cancelled) or `op` is null.
    DeviceResult<void> complete(pa_operation* op);

    // Without the lock: gives the main loop thread, which runs the streams'
    // data callbacks, the audio threads' scheduling (once per connection; the
    // first stream asks). Blocking: ordinary code only.
    void raise_loop_thread();

  private:
    PulseConnection() = default;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::once_flag raised_;
};

// Holds the main loop's lock for a scope. Never used on the main loop thread.
class PulseLock {
  public:
    explicit PulseLock(const PulseConnection& connection) : loop_(connection.loop()) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~PulseLock() { pa_threaded_mainloop_unlock(loop_); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

// Wakes whoever waits in `PulseConnection::wait`; `userdata` is the main loop.
void wake_waiter(pa_threaded_mainloop* loop);

}  // namespace quillet::engine::pulse
