// Where the playhead jumps: the next or previous marker and the next or previous
// clip edge. The lists need not be sorted.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quillet/core/marker.hpp"
#include "quillet/core/track_list.hpp"

namespace quillet::core {

// Markers this close to the position are skipped, so repeated jumps move on
// instead of landing on the marker the playhead already sits on.
inline constexpr std::uint64_t kMarkerSearchTolerance = 16;

// The smallest marker frame greater than position + 16 (saturated).
std::optional<std::uint64_t> next_marker_after(const std::vector<Marker>& markers,
                                               std::uint64_t position);
// The largest marker frame f with f + 16 (saturated) < position.
std::optional<std::uint64_t> prev_marker_before(const std::vector<Marker>& markers,
                                                std::uint64_t position);

// Clip starts and (saturated) ends. With a scope naming a track that has clips,
// only that track's edges count; otherwise (no scope, unknown track, empty
// track) every clip's edges count.
std::optional<std::uint64_t> next_edit_point(const TrackList& tracks, std::uint64_t position,
                                             std::optional<std::uint64_t> scope);
// As next_edit_point, looking left; frame 0 counts as an edge whenever
// position > 0.
std::optional<std::uint64_t> prev_edit_point(const TrackList& tracks, std::uint64_t position,
                                             std::optional<std::uint64_t> scope);

}  // namespace quillet::core
