#include "take_sync_thread.hpp"

#include <chrono>
#include <system_error>

#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/engine/recorder.hpp"

namespace quillet::engine {

namespace {

void raise_to(std::atomic<std::uint64_t>& maximum, std::uint64_t value) {
    std::uint64_t seen = maximum.load(std::memory_order_relaxed);
    while (value > seen && !maximum.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

}  // namespace

TakeSyncThread::TakeSyncThread(RecorderShared& shared) : shared_(shared) {
    try {
        thread_ = std::thread([this] {
            base::set_current_thread_name(kTakeSyncThreadName);
            run();
        });
    } catch (const std::system_error& e) {
        base::log_warn("quillet_engine::recorder",
                       "no thread of its own for the take's syncs ({}): the writer waits for "
                       "them",
                       e.what());
    }
}

TakeSyncThread::~TakeSyncThread() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool TakeSyncThread::idle() {
    std::lock_guard guard(lock_);
    return state_ == State::Idle;
}

bool TakeSyncThread::start_wait() {
    if (!thread_.joinable()) {
        if (state_ != State::Idle)
            return false;
        result_ = wait_once();
        state_ = State::Done;
        return true;
    }
    {
        std::lock_guard guard(lock_);
        if (state_ != State::Idle)
            return false;
        state_ = State::Waiting;
    }
    changed_.notify_all();
    return true;
}

std::optional<core::CoreResult<void>> TakeSyncThread::collect() {
    std::lock_guard guard(lock_);
    if (state_ != State::Done)
        return std::nullopt;
    state_ = State::Idle;
    return std::move(result_);
}

std::optional<core::CoreResult<void>> TakeSyncThread::collect_when_done() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return state_ != State::Waiting; });
    if (state_ != State::Done)
        return std::nullopt;
    state_ = State::Idle;
    return std::move(result_);
}

void TakeSyncThread::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return stopping_ || state_ == State::Waiting; });
        if (state_ != State::Waiting)
            return;
        guard.unlock();
        core::CoreResult<void> result = wait_once();
        guard.lock();
        result_ = std::move(result);
        state_ = State::Done;
        changed_.notify_all();
    }
}

core::CoreResult<void> TakeSyncThread::wait_once() {
    const auto started = std::chrono::steady_clock::now();
    if (const std::uint32_t wait = shared_.simulated_sync_wait_ms.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    core::CoreResult<void> result = shared_.sink.sink->wait_for_disk();
    raise_to(shared_.longest_sync_ns,
             static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now() - started)
                                            .count()));
    return result;
}

}  // namespace quillet::engine
