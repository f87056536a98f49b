// Asking the sound server to measure a stream's clock. Ordinary code: each
// request waits for the server's answer, so never from a stream's callbacks.
#pragma once

#include <chrono>
#include <cstddef>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine {

// Reads the clock of `stream` back to back, so that the sound system measures
// it afresh each time (an output's stream reports each measurement to its
// callbacks: `OutputStreamCallbacks::clock_measured`): until `count` readings
// of a running clock came, or `span` is over (one reading is always tried),
// or a reading fails.
void ask_for_clock_measurements(AudioStream& stream, std::size_t count,
                                std::chrono::nanoseconds span);

}  // namespace quillet::engine
