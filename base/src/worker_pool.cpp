#include "quillet/base/worker_pool.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "quillet/base/thread_name.hpp"

namespace quillet::base {
void spawn_job(std::function<void()> job) {
    tbb::this_task_arena::enqueue([job = std::move(job)] {
        // TBB's workers are anonymous; naming them per job costs one prctl.
        set_current_thread_name("quillet-pool");
        job();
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
