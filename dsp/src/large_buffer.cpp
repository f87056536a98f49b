/*
 * Reserves vector storage, then advises the kernel to back the whole 2 MiB pages inside it with
 * huge pages. zeroed_large fills that storage with zeros.
 */
#include "large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quillet::dsp::detail {

namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
}

void reserve_large(std::vector<float>& v, std::size_t n) {
    v.reserve(n);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = begin + v.capacity() * sizeof(float);
    // Rounds begin up and end down to 2 MiB bounds. For example, begin 3 MiB and end 9 MiB give
    // first 4 MiB and last 8 MiB, so 4 MiB is advised.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (last > first) {
        // Failure (no transparent huge pages) leaves ordinary pages.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

std::vector<float> zeroed_large(std::size_t n) {
    std::vector<float> v;
    reserve_large(v, n);
    v.resize(n, 0.0f);
    return v;
}

}  // namespace quillet::dsp::detail
