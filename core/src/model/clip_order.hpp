// Keeping a track's clips in start order after one clip moved or arrived,
// without the cost of a full stable sort on long tracks. Both give exactly the
// order a stable sort by start would give.
#pragma once

#include <cstddef>
#include <vector>

#include "quillet/core/clip.hpp"

namespace quillet::core {

// clips[index] changed its start: moves it to where a stable sort would put it.
// Returns its new index.
std::size_t reposition_clip(std::vector<Clip>& clips, std::size_t index);

// Appends `clip` and sorts (stable), as one step. Returns the clip's index.
std::size_t insert_clip_sorted(std::vector<Clip>& clips, Clip clip);

}  // namespace quillet::core
