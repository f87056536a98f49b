// The mixer's audio workers: a few threads of the engine's own (not the job
// pool, whose tasks can sit behind ordinary work) that take the tracks of a
// block off the mixer thread. Real-time code: the workers raise their priority
// when they start and then only ever run tasks or sleep.
//
// One fork and join at a time, always started by the same thread (the mixer):
// `run` publishes the task, wakes sleeping workers, claims tasks itself until
// none are left and returns when every task has finished. A task is claimed by
// one thread and runs there whole. Nothing on this path allocates, locks or
// makes a system call other than the futex wake-ups and sleeps; a worker with
// nothing to do sleeps on a futex after a short spin.
//
// How a claim stays valid: the claim word packs the job's epoch with the next
// task index, and a task is taken by a compare-exchange that names the epoch, so
// a worker late from an earlier job can never take a task of a newer one. The
// task's function and context live in one of two slots (by epoch parity); a slot
// carries the epoch it holds, cleared while it is rewritten (for epoch e + 2,
// after e + 1 has begun), and a worker uses what it read only when the slot
// showed the same epoch before and after (all sequentially consistent, so a
// read of a newer field implies a newer epoch on the second look).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace quillet::engine {

class AudioWorkers {
  public:
    using TaskFn = void (*)(void* context, std::size_t index) noexcept;

    // Starts up to `count` workers ("quillet-audio"); a thread the system cannot
    // start leaves fewer (logged). With none, `run` does everything itself.
    explicit AudioWorkers(std::size_t count);
    // Stops and joins the workers.
    ~AudioWorkers();
    AudioWorkers(const AudioWorkers&) = delete;
    AudioWorkers& operator=(const AudioWorkers&) = delete;

    std::size_t size() const noexcept { return threads_.size(); }
    // How long the last `run` waited for workers after its own share was done,
    // and how many of its tasks the calling thread ran itself.
    std::uint64_t last_wait_ns() const noexcept { return last_wait_ns_; }
    std::size_t last_tasks_run_here() const noexcept { return last_tasks_here_; }

    // Runs task(context, i) for every i in [0, n) on the workers and the calling
    // thread; returns once all have run. The tasks must not throw.
    void run(std::size_t n, TaskFn task, void* context) noexcept;

    template <class Fn>
    void run(std::size_t n, Fn& fn) noexcept {
        run(
            n, [](void* c, std::size_t i) noexcept { (*static_cast<Fn*>(c))(i); }, &fn);
    }

  private:
    struct Job {
        // The epoch whose task this is; 0 while being rewritten.
        std::atomic<std::uint32_t> epoch{0};
        std::atomic<TaskFn> task{nullptr};
        std::atomic<void*> context{nullptr};
        std::atomic<std::uint32_t> count{0};
    };

    void worker_main(std::size_t index) noexcept;
    // Claims and runs tasks of the current job until it has none left; returns
    // how many it ran.
    std::size_t take_tasks() noexcept;
    void finish_task(std::uint32_t count) noexcept;

    Job jobs_[2];
    // epoch << 32 | index of the next unclaimed task.
    alignas(64) std::atomic<std::uint64_t> claim_{0};
    // Tasks of the current job that have finished.
    alignas(64) std::atomic<std::uint32_t> done_{0};
    std::atomic<std::uint32_t> caller_sleeping_{0};
    // Raised for every job and at the stop; sleeping workers wait on it.
    alignas(64) std::atomic<std::uint32_t> wake_word_{0};
    std::atomic<std::uint32_t> sleepers_{0};
    std::atomic<bool> stopping_{false};
    // The caller's own count of jobs (the epoch of the latest).
    std::uint32_t epoch_ = 0;
    std::uint64_t last_wait_ns_ = 0;
    std::size_t last_tasks_here_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace quillet::engine
