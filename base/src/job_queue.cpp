#include "job_queue.hpp"

#include <cxxabi.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>

#include "quillet/base/log.hpp"
#include "quillet/base/utf8.hpp"

namespace quillet::base {
namespace {
constexpr std::string_view kLog = "quillet_base::pool";
}

JobQueue& JobQueue::instance() {
    static JobQueue* const queue = [] {
        // The logger's state is made first, so that it is destroyed after the
        // exit handler below, which may still log.
        (void)log_enabled(LogLevel::Warn, kLog);
        auto* q = new JobQueue;
        std::atexit([] { (void)instance().end(kJobsEndBound); });
        return q;
    }();
    return *queue;
}

void JobQueue::push(std::function<void()> job, JobFailureHandler on_failure) {
    std::lock_guard guard(lock_);
    if (ending_ == 0)
        waiting_.push_back(Job{std::move(job), std::move(on_failure)});
    // Otherwise the closure is freed on return, after the lock is released.
}

void JobQueue::run_next() {
    Job job;
    {
        std::lock_guard guard(lock_);
        if (waiting_.empty())
            return;
        job = std::move(waiting_.front());
        waiting_.pop_front();
        ++running_;
    }
    run_guarded(job);
    job = Job{};
    std::lock_guard guard(lock_);
    if (--running_ == 0)
        idle_.notify_all();
}

void JobQueue::run_guarded(Job& job) {
    std::exception_ptr error;
    try {
        job.body();
        return;
    } catch (abi::__forced_unwind&) {
        // A cancelled thread must finish unwinding.
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    // Nothing may escape: a job's exception would otherwise end the program.
    try {
        const std::string text = job_failure_text(error);
        log_error(kLog, "a background job failed: {}", text);
        if (job.on_failure)
            job.on_failure(text);
    } catch (...) {
        // Out of memory again while reporting: nothing more can be done here.
    }
}

bool JobQueue::end(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::deque<Job> dropped;
    std::unique_lock guard(lock_);
    ++ending_;
    dropped.swap(waiting_);
    // Closures are freed without the lock: freeing one may spawn a job or
    // release anything it held.
    guard.unlock();
    dropped.clear();
    guard.lock();
    const bool idle = idle_.wait_until(guard, deadline, [this] { return running_ == 0; });
    const int still_running = running_;
    --ending_;
    guard.unlock();
    if (!idle)
        log_warn(kLog, "{} background jobs still running after {} ms", still_running,
                 bound.count());
    return idle;
}

std::string job_failure_text(std::exception_ptr error) {
    if (!error)
        return "Unexpected error";
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return std::generic_category().message(ENOMEM);
    } catch (const std::exception& e) {
        return fmt::format("Unexpected error: {}", replace_invalid_utf8(e.what()));
    } catch (...) {
        return "Unexpected error";
    }
}

bool end_jobs(std::chrono::milliseconds bound) {
    return JobQueue::instance().end(bound);
}

}  // namespace quillet::base
