/*
 * Owns libpulse's threaded main loop and one context on it, and lets ordinary threads block until
 * the loop reports progress. Callbacks registered here take the loop as userdata and only signal
 * it; `wait` sleeps on that signal, rechecking its predicate, with a context timer as the
 * deadline. `connect` builds the loop and context, starts the thread and waits for the context to
 * settle. `complete` and the stream code then rely on `wait` with the lock held.
 * `raise_loop_thread` learns the loop thread's kernel id by running a function on it, then passes
 * that id on once per connection.
 */
#include "pulse/pulse_connection.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "quillet/engine/realtime_priority.hpp"

namespace quillet::engine::pulse {
namespace {

void on_context_state(pa_context*, void* userdata) {
    wake_waiter(static_cast<pa_threaded_mainloop*>(userdata));
}

void on_operation_state(pa_operation*, void* userdata) {
    wake_waiter(static_cast<pa_threaded_mainloop*>(userdata));
}

// A deadline for one `wait`: `fired` is set on the loop thread and read by the waiter, both under
// the loop's lock.
struct Timer {
    pa_threaded_mainloop* loop;
    bool fired = false;
};

void on_timer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* timer = static_cast<Timer*>(userdata);
    timer->fired = true;
    wake_waiter(timer->loop);
}

// The kernel id of the main loop thread, learnt on that thread.
struct LoopThreadId {
    // Zero until the loop thread has stored its id; atomic because that store happens without the
    // lock.
    std::atomic<pid_t> tid{0};
};

// `userdata` is a heap copy of the asker's reference, so a late run after the
// asker gave up writes to live memory.
void on_loop_thread(pa_threaded_mainloop* loop, void* userdata) {
    // Owning the heap copy here frees it on every run, so the LoopThreadId lives until both this
    // function and the asker drop it.
    std::unique_ptr<std::shared_ptr<LoopThreadId>> id(
        static_cast<std::shared_ptr<LoopThreadId>*>(userdata));
    (*id)->tid.store(gettid(), std::memory_order_release);
    // Run without the lock: the only place the loop thread may take it.
    pa_threaded_mainloop_lock(loop);
    wake_waiter(loop);
    pa_threaded_mainloop_unlock(loop);
}

}  // namespace

void wake_waiter(pa_threaded_mainloop* loop) {
    pa_threaded_mainloop_signal(loop, 0);
}

DeviceResult<std::shared_ptr<PulseConnection>> PulseConnection::connect() {
    std::shared_ptr<PulseConnection> connection(new PulseConnection());
    connection->loop_ = pa_threaded_mainloop_new();
    if (connection->loop_ == nullptr)
        return tl::unexpected(DeviceError{"Cannot create the sound server's event loop"});
    pa_threaded_mainloop_set_name(connection->loop_, "quillet-pulse");
    connection->context_ =
        pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), "Quillet");
    if (connection->context_ == nullptr)
        return tl::unexpected(DeviceError{"Cannot create a sound server context"});
    pa_context_set_state_callback(connection->context_, on_context_state, connection->loop_);
    if (pa_threaded_mainloop_start(connection->loop_) < 0)
        return tl::unexpected(DeviceError{"Cannot start the sound server's event loop"});

    // Declared after `connection`, so on an error return the lock is released before the last
    // reference goes, and the destructor can take it again.
    PulseLock lock(*connection);
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return tl::unexpected(DeviceError{
            fmt::format("Cannot connect to the sound server: {}", connection->error_text())});
    }
    pa_context* context = connection->context_;
    // Stops on READY or on any failed or terminated state, and `ready()` below tells the two
    // apart; false only when the timeout ran out first.
    const bool settled = connection->wait([context] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled)
        return tl::unexpected(DeviceError{"The sound server did not answer in time"});
    if (!connection->ready()) {
        return tl::unexpected(DeviceError{
            fmt::format("Cannot connect to the sound server: {}", connection->error_text())});
    }
    return connection;
}

PulseConnection::~PulseConnection() {
    if (loop_ == nullptr)
        return;
    if (context_ != nullptr) {
        PulseLock lock(*this);
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    // Reached only after the lock's scope has ended, so the loop thread can still take the lock
    // while it is being stopped.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::ready() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

std::string PulseConnection::error_text() const {
    return pa_strerror(pa_context_errno(context_));
}

bool PulseConnection::wait(const std::function<bool()>& done, pa_usec_t timeout) {
    if (done())
        return true;
    Timer timer{loop_};
    // The userdata is the stack `timer`; the event is freed below, under the lock, before `timer`
    // goes out of scope, so the loop cannot fire it afterwards.
    pa_time_event* event =
        pa_context_rttime_new(context_, pa_rtclock_now() + timeout, on_timer, &timer);
    while (!done() && !timer.fired)
        pa_threaded_mainloop_wait(loop_);
    if (event != nullptr)
        pa_threaded_mainloop_get_api(loop_)->time_free(event);
    return done();
}

DeviceResult<void> PulseConnection::complete(pa_operation* op) {
    if (op == nullptr)
        return tl::unexpected(
            DeviceError{fmt::format("Sound server request failed: {}", error_text())});
    pa_operation_set_state_callback(op, on_operation_state, loop_);
    wait([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    // Read before cancelling, because cancelling takes the operation out of RUNNING, and a timeout
    // would then be reported as a failure.
    const pa_operation_state_t state = pa_operation_get_state(op);
    if (state == PA_OPERATION_RUNNING)
        pa_operation_cancel(op);
    pa_operation_set_state_callback(op, nullptr, nullptr);
    pa_operation_unref(op);
    if (state == PA_OPERATION_DONE)
        return {};
    if (state == PA_OPERATION_RUNNING)
        return tl::unexpected(DeviceError{"The sound server did not answer in time"});
    return tl::unexpected(
        DeviceError{fmt::format("Sound server request failed: {}", error_text())});
}

void PulseConnection::raise_loop_thread() {
    // Later calls return at once; if the first call's wait times out, this connection's loop
    // thread is never raised.
    std::call_once(raised_, [this] {
        auto id = std::make_shared<LoopThreadId>();
        {
            PulseLock lock(*this);
            pa_threaded_mainloop_once_unlocked(loop_, on_loop_thread,
                                               new std::shared_ptr<LoopThreadId>(id));
            // `wait` releases the lock while sleeping, which is what lets `on_loop_thread` take it
            // to signal.
            wait([&id] { return id->tid.load(std::memory_order_acquire) != 0; });
        }
        const pid_t tid = id->tid.load(std::memory_order_acquire);
        // Zero means the loop thread had not run the function before the timeout; the result of
        // raising is ignored.
        if (tid != 0)
            (void)raise_audio_thread(tid, AudioThreadRole::ServerClient);
    });
}

}  // namespace quillet::engine::pulse
