/*
 * Finds the nearest marker or clip edge before or after a frame. Marker searches ignore markers
 * within kMarkerSearchTolerance of the position, so a search from on or near a marker moves past
 * it. Edit-point searches look at every clip start and end through for_each_edge. That helper
 * narrows to one track only when the scope names a known track that has clips. prev_edit_point
 * also counts frame 0. Each search returns none when no candidate qualifies.
 */
#include "quillet/core/edit_points.hpp"

#include <algorithm>

#include "quillet/base/numeric.hpp"

namespace quillet::core {
namespace {

// The tracks whose clip edges count for a search with this scope.
template <class Fn>
void for_each_edge(const TrackList& tracks, std::optional<std::uint64_t> scope, Fn fn) {
    // An unknown track id gives null here, and a named track with no clips is treated the same, so
    // both fall through to searching all tracks.
    const Track* scoped = scope ? tracks.find(*scope) : nullptr;
    const auto visit = [&](const Track& t) {
        for (const Clip& c : t.clips) {
            fn(c.timeline_start);
            fn(c.end());
        }
    };
    if (scoped && !scoped->clips.empty()) {
        visit(*scoped);
        return;
    }
    for (const Track& t : tracks)
        visit(t);
}

}  // namespace

std::optional<std::uint64_t> next_marker_after(const std::vector<Marker>& markers,
                                               std::uint64_t position) {
    // Saturating add keeps a position near the largest frame from wrapping; only markers strictly
    // past position plus the tolerance count.
    const std::uint64_t beyond = base::sat_add(position, kMarkerSearchTolerance);
    std::optional<std::uint64_t> best;
    for (const Marker& m : markers) {
        if (m.frame > beyond && (!best || m.frame < *best))
            best = m.frame;
    }
    return best;
}

std::optional<std::uint64_t> prev_marker_before(const std::vector<Marker>& markers,
                                                std::uint64_t position) {
    std::optional<std::uint64_t> best;
    for (const Marker& m : markers) {
        // The tolerance is added to the marker rather than subtracted from the position, so
        // positions below the tolerance cannot underflow.
        if (base::sat_add(m.frame, kMarkerSearchTolerance) < position &&
            (!best || m.frame > *best)) {
            best = m.frame;
        }
    }
    return best;
}

std::optional<std::uint64_t> next_edit_point(const TrackList& tracks, std::uint64_t position,
                                             std::optional<std::uint64_t> scope) {
    std::optional<std::uint64_t> best;
    // Edges equal to the position never count, and an edge shared by two clips is simply seen
    // twice with no effect.
    for_each_edge(tracks, scope, [&](std::uint64_t edge) {
        if (edge > position && (!best || edge < *best))
            best = edge;
    });
    return best;
}

std::optional<std::uint64_t> prev_edit_point(const TrackList& tracks, std::uint64_t position,
                                             std::optional<std::uint64_t> scope) {
    // The project start is always a place to go back to.
    std::optional<std::uint64_t> best;
    // At position 0 nothing lies before it, so the result stays none.
    if (position > 0)
        best = 0;
    for_each_edge(tracks, scope, [&](std::uint64_t edge) {
        if (edge < position && (!best || edge > *best))
            best = edge;
    });
    return best;
}

}  // namespace quillet::core
