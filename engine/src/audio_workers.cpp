// Real-time: the workers' loop and the mixer's fork and join. See
// audio_workers.hpp for the protocol.
#include "audio_workers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "futex.hpp"
#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/engine/mixer_thread.hpp"
#include "quillet/engine/realtime_priority.hpp"

namespace quillet::engine {
namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr auto kSeqCst = std::memory_order_seq_cst;

// Spins before sleeping: the next block of a pass often follows within
// microseconds, and a futex round trip costs more than that.
constexpr int kWorkerSpins = 2000;
constexpr int kCallerSpins = 4000;
constexpr std::size_t kMaxWorkers = 15;

std::uint32_t epoch_of(std::uint64_t claim) {
    return static_cast<std::uint32_t>(claim >> 32);
}
std::uint32_t index_of(std::uint64_t claim) {
    return static_cast<std::uint32_t>(claim);
}

}  // namespace

std::size_t default_audio_worker_count() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min<std::size_t>(cores > 1 ? cores - 1 : 0, kMaxWorkers);
}

AudioWorkers::AudioWorkers(std::size_t count) {
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this, i] { worker_main(i); });
        } catch (const std::system_error& e) {
            base::log_warn("quillet_engine::mixer",
                           "audio worker {} could not start ({}); mixing with {}", i + 1, e.what(),
                           threads_.size());
            break;
        }
    }
}

AudioWorkers::~AudioWorkers() {
    stopping_.store(true, kSeqCst);
    wake_word_.fetch_add(1, kSeqCst);
    futex_wake(wake_word_);
    for (std::thread& t : threads_)
        t.join();
}

void AudioWorkers::run(std::size_t n, TaskFn task, void* context) noexcept {
    last_wait_ns_ = 0;
    last_tasks_here_ = n;
    if (n == 0)
        return;
    if (threads_.empty() || n == 1) {
        for (std::size_t i = 0; i < n; ++i)
            task(context, i);
        return;
    }
    epoch_ = epoch_ + 1 == 0 ? 1 : epoch_ + 1;
    const std::uint32_t epoch = epoch_;
    Job& job = jobs_[epoch & 1];
    // A worker still reading this slot for an older epoch sees the mark (or the
    // new epoch) on its second look and lets go.
    job.epoch.store(0, kSeqCst);
    job.task.store(task, kSeqCst);
    job.context.store(context, kSeqCst);
    job.count.store(static_cast<std::uint32_t>(n), kSeqCst);
    job.epoch.store(epoch, kSeqCst);
    done_.store(0, kRelaxed);
    claim_.store(std::uint64_t{epoch} << 32, kSeqCst);
    wake_word_.fetch_add(1, kSeqCst);
    if (sleepers_.load(kSeqCst) != 0)
        futex_wake(wake_word_);

    last_tasks_here_ = take_tasks();

    const auto all_done = [&] { return done_.load(kAcquire) == n; };
    if (all_done())
        return;
    const auto waiting_since = std::chrono::steady_clock::now();
    for (int i = 0; i < kCallerSpins && !all_done(); ++i)
        spin_pause();
    while (!all_done()) {
        caller_sleeping_.store(1, kSeqCst);
        const std::uint32_t seen = done_.load(kSeqCst);
        if (seen != n)
            futex_wait(done_, seen);
        caller_sleeping_.store(0, kRelaxed);
    }
    last_wait_ns_ = static_cast<std::uint64_t>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                waiting_since)
               .count()));
}

void AudioWorkers::finish_task(std::uint32_t count) noexcept {
    // Sequentially consistent with the caller's store of caller_sleeping_ and
    // its load of done_: either the caller sees this count or this thread sees
    // the caller asleep and wakes it (its futex sleep has no time-out).
    if (done_.fetch_add(1, kSeqCst) + 1 == count && caller_sleeping_.load(kSeqCst) != 0)
        futex_wake(done_, 1);
}

std::size_t AudioWorkers::take_tasks() noexcept {
    std::size_t ran = 0;
    std::uint64_t claim = claim_.load(kSeqCst);
    for (;;) {
        const std::uint32_t epoch = epoch_of(claim);
        if (epoch == 0)
            return ran;
        const Job& job = jobs_[epoch & 1];
        if (job.epoch.load(kSeqCst) != epoch) {
            // The caller moved on: look at the newer job, if any.
            const std::uint64_t now = claim_.load(kSeqCst);
            if (epoch_of(now) == epoch)
                return ran;
            claim = now;
            continue;
        }
        const TaskFn task = job.task.load(kSeqCst);
        void* const context = job.context.load(kSeqCst);
        const std::uint32_t count = job.count.load(kSeqCst);
        if (job.epoch.load(kSeqCst) != epoch) {
            claim = claim_.load(kSeqCst);
            continue;
        }
        while (epoch_of(claim) == epoch && index_of(claim) < count) {
            if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                              kAcquire))
                continue;
            task(context, index_of(claim));
            ++ran;
            finish_task(count);
            claim = claim_.load(kAcquire);
        }
        return ran;
    }
}

void AudioWorkers::worker_main(std::size_t index) noexcept {
    base::set_current_thread_name(index < 9 ? fmt::format("quillet-audio-{}", index + 1)
                                            : std::string("quillet-audio"));
    (void)raise_current_audio_thread(AudioThreadRole::Mixing);
    std::uint32_t seen = wake_word_.load(kAcquire);
    for (;;) {
        // A worker that starts after the stop must not wait for a wake-up.
        if (stopping_.load(kSeqCst))
            return;
        std::uint32_t word = wake_word_.load(kAcquire);
        for (int i = 0; i < kWorkerSpins && word == seen; ++i) {
            spin_pause();
            word = wake_word_.load(kAcquire);
        }
        if (word == seen) {
            sleepers_.fetch_add(1, kSeqCst);
            if (wake_word_.load(kSeqCst) == seen && !stopping_.load(kSeqCst))
                futex_wait(wake_word_, seen);
            sleepers_.fetch_sub(1, kRelaxed);
            continue;
        }
        seen = word;
        (void)take_tasks();
    }
}

}  // namespace quillet::engine
