// The jobs given to the pool and not yet started, and the count of those that
// run. The pool's threads take jobs from here one at a time; `end` empties it.
// Whichever thread runs the jobs (oneTBB's workers, or plain threads under
// ThreadSanitizer), ownership, shutdown and the catching of exceptions live
// here, once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "quillet/base/worker_pool.hpp"

namespace quillet::base {

class JobQueue {
  public:
    // The process's one queue. It is never destroyed, so that a job still
    // running after the last bounded wait finds it intact; the end of the
    // process ends its jobs first.
    static JobQueue& instance();

    // Keeps the job for `run_next`; while `end` runs, drops it at once.
    void push(std::function<void()> job, JobFailureHandler on_failure);

    // Runs the oldest waiting job, if any, on the calling thread. Its closure
    // is freed before it stops counting as running.
    void run_next();

    // Drops the waiting jobs and waits at most `bound` for the running ones.
    bool end(std::chrono::milliseconds bound);

  private:
    struct Job {
        std::function<void()> body;
        JobFailureHandler on_failure;
    };

    JobQueue() = default;
    static void run_guarded(Job& job);

    std::mutex lock_;
    std::condition_variable idle_;
    std::deque<Job> waiting_;
    int running_ = 0;
    // Calls of `end` in progress: jobs spawned meanwhile are dropped.
    int ending_ = 0;
};

}  // namespace quillet::base
