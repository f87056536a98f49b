#include "take_sync_thread.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/engine/recorder.hpp"

namespace quillet::engine {

namespace {

constexpr std::string_view kTakeSyncLog = "quillet_engine::recorder";

void raise_sync_maximum(std::atomic<std::uint64_t>& maximum, std::uint64_t value) {
    std::uint64_t seen = maximum.load(std::memory_order_relaxed);
    while (value > seen && !maximum.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// The wait a test or benchmark asks of every sync, as a slow disk would make
// it; cut short once the hook is cleared.
void simulated_sync_wait(const std::atomic<std::uint32_t>& hook) {
    const std::uint32_t ms = hook.load(std::memory_order_relaxed);
    if (ms == 0)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (hook.load(std::memory_order_relaxed) != 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, std::chrono::milliseconds(10)));
    }
}

}  // namespace

TakeSyncThread::TakeSyncThread(std::shared_ptr<RecorderShared> shared,
                               std::shared_ptr<core::TakeFileSync> file)
    : shared_(std::move(shared)), file_(std::move(file)) {
    try {
        thread_ = std::thread([this] {
            base::set_current_thread_name(kTakeSyncThreadName);
            // Dropped only once `run` is done with the object.
            const std::shared_ptr<TakeSyncThread> let_go = run();
        });
    } catch (const std::system_error& e) {
        base::log_warn(kTakeSyncLog,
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

void TakeSyncThread::finish_apart(std::optional<std::uint64_t> frames) {
    std::unique_lock guard(lock_);
    last_asked_ = true;
    last_frames_ = frames;
    if (!thread_.joinable()) {
        last_sync(guard);
        return;
    }
    guard.unlock();
    changed_.notify_all();
}

std::optional<core::CoreResult<void>> TakeSyncThread::last_outcome() {
    std::lock_guard guard(lock_);
    return last_outcome_;
}

bool TakeSyncThread::guards_nothing() const {
    return !file_->still_where_made();
}

void TakeSyncThread::let_go(std::shared_ptr<TakeSyncThread> self) {
    TakeSyncThread& syncs = *self;
    {
        std::lock_guard guard(syncs.lock_);
        // Without a last sync asked for, the thread would wait for the
        // destructor; a sync that has ended needs no letting go.
        if (!syncs.thread_.joinable() || !syncs.last_asked_ || syncs.last_outcome_)
            return;
        syncs.let_go_.store(true);
        syncs.self_ = std::move(self);
        syncs.thread_.detach();
        // Under the lock: once it is let go, the thread may end and take the
        // object with it at any moment.
        syncs.changed_.notify_all();
    }
}

std::shared_ptr<TakeSyncThread> TakeSyncThread::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] {
            return stopping_ || state_ == State::Waiting || (last_asked_ && !last_outcome_) ||
                   (self_ && last_outcome_);
        });
        if (state_ == State::Waiting) {
            guard.unlock();
            core::CoreResult<void> result = wait_once();
            guard.lock();
            result_ = std::move(result);
            state_ = State::Done;
            changed_.notify_all();
            continue;
        }
        if (last_asked_ && !last_outcome_) {
            last_sync(guard);
            continue;
        }
        return std::move(self_);
    }
}

void TakeSyncThread::last_sync(std::unique_lock<std::mutex>& guard) {
    const std::optional<std::uint64_t> frames = last_frames_;
    core::CoreResult<void> outcome;
    // A wait the writer did not collect: its failure is the take's.
    if (state_ == State::Done) {
        outcome = std::move(result_);
        state_ = State::Idle;
    }
    // A take that failed has said so; what reached its file stays as it is.
    if (!frames)
        outcome = {};
    // Never logs or waits holding the lock the interface asks for the outcome with.
    guard.unlock();
    if (outcome && frames) {
        outcome = wait_once();
        if (outcome)
            shared_->frames_on_disk.store(*frames, std::memory_order_release);
    }
    // A take let go is no one's concern any more, and the process may be
    // ending around this thread: nothing is logged.
    if (!let_go_.load()) {
        if (outcome && frames)
            base::log_info(kTakeSyncLog, "the take's last sync ended: {} frames on the disk",
                           *frames);
        if (!outcome)
            base::log_warn(kTakeSyncLog, "the take's last sync failed: {}",
                           outcome.error().display());
    }
    guard.lock();
    last_outcome_ = std::move(outcome);
    changed_.notify_all();
}

core::CoreResult<void> TakeSyncThread::wait_once() {
    const auto started = std::chrono::steady_clock::now();
    simulated_sync_wait(shared_->simulated_sync_wait_ms);
    core::CoreResult<void> result = file_->wait_for_disk();
    raise_sync_maximum(
        shared_->longest_sync_ns,
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - started)
                                       .count()));
    return result;
}

std::vector<SyncingTake> takes_to_wait_for(std::vector<SyncingTake> takes) {
    std::vector<SyncingTake> waited;
    for (SyncingTake& take : takes) {
        if (take.syncs && take.syncs->guards_nothing()) {
            TakeSyncThread::let_go(std::move(take.syncs));
            continue;
        }
        waited.push_back(std::move(take));
    }
    return waited;
}

}  // namespace quillet::engine
