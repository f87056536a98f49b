#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quillet/core/clip.hpp"

namespace quillet::core {

// The overlap of neighbours p and n (p sorted first) that deserves a crossfade,
// or 0: pairs starting on the same frame, pairs that do not overlap and pairs
// whose overlap is as long as either clip are left alone.
std::uint64_t crossfade_overlap(const Clip& p, const Clip& n);

// Raises the crossfades of the two neighbour pairs around clips[index] only
// (the list must be sorted). After a full crossfade pass every other pair is
// already settled, so this equals another full pass.
void raise_crossfades_around(std::vector<Clip>& clips, std::size_t index);

}  // namespace quillet::core
