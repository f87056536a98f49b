#include "quillet/core/object_id.hpp"

#include <atomic>

#include "quillet/base/numeric.hpp"

namespace quillet::core {
namespace {
// Only uniqueness matters, never an order with other memory: relaxed suffices.
std::atomic<std::uint64_t> g_next_object_id{1};
}  // namespace

std::uint64_t next_object_id() noexcept {
    return g_next_object_id.fetch_add(1, std::memory_order_relaxed);
}

void raise_object_id_counter(std::uint64_t largest_id) noexcept {
    const std::uint64_t floor = base::sat_add(largest_id, 1);
    std::uint64_t current = g_next_object_id.load(std::memory_order_relaxed);
    while (current < floor &&
           !g_next_object_id.compare_exchange_weak(current, floor, std::memory_order_relaxed)) {
    }
}

}  // namespace quillet::core
