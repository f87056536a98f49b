// The plain analysis mix of silence detection and noise-profile capture: the
// sum of the clip renders of the unmuted tracks in scope, nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "operations/operation_stretch.hpp"
#include "operations/silence_windows.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {

// The unmuted tracks in scope, in project order.
std::vector<const Track*> plain_mix_tracks(const TrackList& tracks, TrackScope scope);

// Renders the sum of the tracks' clips over [start, start + n) into left and
// right (n = the shorter length; cleared first). The scratch buffers hold at
// least n frames and are overwritten.
void render_plain_mix(std::span<const Track* const> tracks, std::uint64_t start,
                      std::span<float> left, std::span<float> right, std::span<float> scratch_left,
                      std::span<float> scratch_right) noexcept;

// The silence marks of the plain mix over the stretch, one per window from the
// stretch start, exactly as mark_silent_windows would give them for the whole
// mix. The mix is rendered in blocks, in parallel, and never held whole.
std::vector<std::uint8_t> mark_stretch_windows(const Project& project,
                                               const OperationStretch& stretch,
                                               const SilenceWindowing& windowing);
// The same windows' levels in dB, as mark_silent_windows compares them.
std::vector<double> measure_stretch_levels(const Project& project, const OperationStretch& stretch,
                                           std::uint64_t window);

}  // namespace quillet::core
