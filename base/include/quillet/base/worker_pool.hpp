// The shared worker pool (oneTBB). Background jobs are spawned onto it and never
// waited for by the caller; data-parallel loops block the caller until all chunks
// are done and are safe to run from inside a job: the loop is isolated, so a
// thread waiting for its chunks never picks up an unrelated job (which might
// take a lock the waiting job holds).
//
// The pool owns the jobs it was given until they have run: `end_jobs` (called by
// the application's teardown, and once more when the process ends) drops the
// jobs not yet started, freeing what they hold, and waits a bounded time for
// the running ones. An exception never leaves a job: the pool catches it,
// logs it and hands its text to the job's failure handler.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace quillet::base {

// Called on the pool's thread with a text a user may be shown ("Cannot
// allocate memory") when the job ended by an exception. It must not throw.
using JobFailureHandler = std::function<void(const std::string& text)>;

// Runs `job` on the pool at some later time, unless `end_jobs` drops it first.
// Worker threads carry the name "quillet-pool".
void spawn_job(std::function<void()> job, JobFailureHandler on_failure = {});

// Drops every job not yet started (freeing its closure here, without running
// it), drops the jobs spawned while it waits, and waits at most `bound` for the
// running jobs to return. True when no job runs any more. Jobs spawned after it
// returns run as usual.
bool end_jobs(std::chrono::milliseconds bound);

// How long the teardown of the application and the end of the process wait for
// running jobs: long enough for a save in flight to finish, short enough that a
// long export does not hold the closing program for minutes.
inline constexpr std::chrono::milliseconds kJobsEndBound{10000};

// The text a job's failure handler receives for the exception `error`.
std::string job_failure_text(std::exception_ptr error);

// Calls body(begin, end) for consecutive chunks of [0, count) of at most `chunk`
// indices each, in parallel; returns when every chunk is done.
void parallel_for_chunks(std::size_t count, std::size_t chunk,
                         const std::function<void(std::size_t, std::size_t)>& body);

// Runs `work` in an arena of at most `threads` threads (the caller counts as one),
// so that a benchmark compares two computations with the same parallelism.
void run_with_thread_limit(int threads, const std::function<void()>& work);

// Number of threads the pool may use.
int worker_count();

}  // namespace quillet::base
