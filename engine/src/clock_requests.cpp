/*
 * Reads the stream's clock repeatedly until `count` readings report the device running, the span
 * has passed (checked from the second read on), or a read fails; the readings themselves are
 * discarded.
 */
#include "quillet/engine/clock_requests.hpp"

namespace quillet::engine {

void ask_for_clock_measurements(AudioStream& stream, std::size_t count,
                                std::chrono::nanoseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    std::size_t running = 0;
    for (std::size_t tried = 0; running < count; ++tried) {
        if (tried > 0 && std::chrono::steady_clock::now() >= until)
            break;
        const auto reading = stream.clock();
        if (!reading)
            break;
        if (reading->running)
            ++running;
    }
}

}  // namespace quillet::engine
