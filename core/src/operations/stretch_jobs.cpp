/*
 * Runs one job per track, capping how many run at once by an estimate of free memory.
 * available_memory_bytes reads MemAvailable, or falls back to free physical pages. run_per_track
 * divides half of that by each job's need to bound the thread count, between one and the pool's
 * worker count.
 */
#include "operations/stretch_jobs.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "quillet/base/worker_pool.hpp"

namespace quillet::core {
namespace {

// MemAvailable of /proc/meminfo (free memory plus what the kernel can reclaim),
// else the free physical pages.
std::uint64_t available_memory_bytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    // When neither source gives a value the result is 0, so the jobs then run one at a time.
    return pages > 0 && page > 0
               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)
               : 0;
}

}  // namespace

void run_per_track(std::size_t count, std::uint64_t bytes_per_item,
                   const std::function<void(std::size_t)>& work) {
    if (count == 0)
        return;
    const std::uint64_t budget = available_memory_bytes() / 2;
    // Example: 8 GiB available gives a 4 GiB budget. At 1 GiB per item, fit is 4, so 10 items on
    // an 8-worker pool run four at once. A zero need lets every item run at once.
    const std::uint64_t fit = bytes_per_item == 0 ? count : budget / bytes_per_item;
    const int threads = static_cast<int>(std::clamp<std::uint64_t>(
        std::min<std::uint64_t>(fit, count), 1, static_cast<std::uint64_t>(base::worker_count())));
    // A single thread runs every job in order on the calling thread, outside the pool.
    if (threads == 1) {
        for (std::size_t k = 0; k < count; ++k)
            work(k);
        return;
    }
    base::run_with_thread_limit(threads, [&] {
        base::parallel_for_chunks(count, 1, [&](std::size_t k0, std::size_t k1) {
            for (std::size_t k = k0; k < k1; ++k)
                work(k);
        });
    });
}

}  // namespace quillet::core
