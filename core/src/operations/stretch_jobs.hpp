// Running one heavy computation per track of a selection operation side by
// side, as many at once as the machine's free memory allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillet::core {

// Calls work(k) for every k in [0, count), several at once on the worker pool
// when `bytes_per_item` of working memory for each fits in half of the memory
// the system reports available (always at least one at a time). Returns when
// all calls are done.
void run_per_track(std::size_t count, std::uint64_t bytes_per_item,
                   const std::function<void(std::size_t)>& work);

}  // namespace quillet::core
