#include "quillet/base/worker_pool.hpp"

#include "job_queue.hpp"
#include "quillet/base/thread_name.hpp"

#if QUILLET_PLAIN_THREAD_POOL
// ThreadSanitizer cannot see the synchronisation inside the prebuilt oneTBB
// library and reports its task hand-offs as races. Sanitizer builds that look for
// races therefore run jobs and loops on plain std::threads, whose hand-offs it
// does see; every other build uses oneTBB below.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace quillet::base {
namespace {
thread_local int t_thread_limit = 0;
}

void spawn_job(std::function<void()> job, JobFailureHandler on_failure) {
    // One thread per job; the queue decides which job it runs, or that the
    // job was dropped meanwhile.
    JobQueue::instance().push(std::move(job), std::move(on_failure));
    std::thread([] {
        set_current_thread_name("quillet-pool");
        JobQueue::instance().run_next();
    }).detach();
}

void parallel_for_chunks(std::size_t count, std::size_t chunk,
                         const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0)
        return;
    if (chunk == 0)
        chunk = 1;
    const std::size_t chunks = (count + chunk - 1) / chunk;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t c = next++; c < chunks; c = next++) {
            body(c * chunk, std::min(count, (c + 1) * chunk));
        }
    };
    const std::size_t helpers = std::min<std::size_t>(chunks, worker_count()) - 1;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(worker);
    worker();
    for (auto& t : threads)
        t.join();
}

void run_with_thread_limit(int threads, const std::function<void()>& work) {
    const int previous = t_thread_limit;
    t_thread_limit = threads < 1 ? 1 : threads;
    work();
    t_thread_limit = previous;
}

int worker_count() {
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return t_thread_limit > 0 ? std::min(t_thread_limit, hardware) : hardware;
}

}  // namespace quillet::base

#else
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace quillet::base {

void spawn_job(std::function<void()> job, JobFailureHandler on_failure) {
    // The task holds nothing: the job stays in the queue, where `end_jobs` can
    // drop it, until a task takes the oldest one. There is one task per job,
    // so every job kept is run; a task whose job was dropped finds none.
    JobQueue::instance().push(std::move(job), std::move(on_failure));
    tbb::this_task_arena::enqueue([] {
        // TBB's workers are anonymous; naming them per job costs one prctl.
        set_current_thread_name("quillet-pool");
        JobQueue::instance().run_next();
    });
}

void parallel_for_chunks(std::size_t count, std::size_t chunk,
                         const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0)
        return;
    if (chunk == 0)
        chunk = 1;
    if (count <= chunk) {
        body(0, count);
        return;
    }
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, count, chunk),
            [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); },
            tbb::simple_partitioner());
    });
}

void run_with_thread_limit(int threads, const std::function<void()>& work) {
    tbb::task_arena arena(threads < 1 ? 1 : threads);
    arena.execute([&] { work(); });
}

int worker_count() {
    return tbb::this_task_arena::max_concurrency();
}

}  // namespace quillet::base
#endif
