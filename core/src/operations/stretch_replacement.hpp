// Putting processed audio back into a stretch [a, b) of a track: the clips in
// the stretch give way to one new clip of the new audio, and what follows the
// stretch moves by the change in length. Shared by silence truncation, the
// time and pitch change and the plug-in render.
//
// These operations are all-or-nothing: every new asset is made first (writing
// sample files is the only step that can fail), and only then is the undo
// entry pushed and the clips replaced, which cannot fail.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/clip.hpp"

namespace quillet::core {

// The start of a clip that began at or after the stretch's end, once the
// stretch of `old_length` frames became `new_length` frames long: saturating
// on the right, stopping at 0 on the left.
inline std::uint64_t start_after_stretch(std::uint64_t start, std::uint64_t old_length,
                                         std::uint64_t new_length) {
    return new_length >= old_length ? base::sat_add(start, new_length - old_length)
                                    : base::sat_sub(start, old_length - new_length);
}

// Replaces the clips overlapping [a, b) by `asset` placed at a, and moves the
// clips at or after b by (asset frames - (b - a)). A clip reaching into the
// stretch keeps its head (same id) before a, and its tail after b becomes a
// new clip (new id) starting right after the new one. The new clip takes its
// name from the asset and the next id after the tails'. Clips end up sorted by
// start (stable).
void replace_stretch_clips(std::vector<Clip>& clips, std::uint64_t a, std::uint64_t b,
                           AssetRef asset);

}  // namespace quillet::core
