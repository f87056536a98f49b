// The one clip renderer: the clips of one track turned into a stereo block.
// Playback (on the mixer thread), the offline mix, stems and every selection
// operation call it, so all of them hear the same fades, gains and channel
// mapping.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillet/core/clip.hpp"

namespace quillet::core {

// Fills the first n = min(left.size(), right.size()) samples of both buffers
// with the sum of the unmuted clips over timeline frames [start, start + n),
// after zeroing them. A mono asset is heard on both sides; of more channels only
// the first two are used. A clip that reaches past its asset (or whose offset is
// beyond it) renders silence there. Real-time safe: reads the assets' maps and
// never allocates, locks or fails.
void render_clips(const std::vector<Clip>& clips, std::uint64_t start, std::span<float> left,
                  std::span<float> right) noexcept;

}  // namespace quillet::core
