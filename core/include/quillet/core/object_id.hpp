// The one process-wide id counter of tracks, clips, markers and plug-in slots.
// Ids are unique over all four kinds together for the whole run, which is what
// lets a plug-in slot id key its live instance and a clip id survive undo.
#pragma once

#include <cstdint>

namespace quillet::core {

// The counter's current value, incremented in the same atomic step; the first id
// of a run is 1. Safe from any thread.
std::uint64_t next_object_id() noexcept;

// After a project load: raises the counter to at least largest_id + 1
// (saturating) in one atomic maximum, so later ids cannot collide with loaded
// ones. It never lowers the counter, so it is safe while another thread draws ids.
void raise_object_id_counter(std::uint64_t largest_id) noexcept;

}  // namespace quillet::core
