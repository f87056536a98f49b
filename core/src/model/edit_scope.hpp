// The tracks an edit considers: the one track named by the scope, or all.
#pragma once

#include <cstddef>

#include "quillet/core/project.hpp"

namespace quillet::core {

struct TrackIndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// An unknown track id gives an empty range.
inline TrackIndexRange scoped_tracks(const TrackList& tracks, TrackScope scope) {
    if (!scope)
        return {0, tracks.size()};
    const auto index = tracks.index_of(*scope);
    if (!index)
        return {0, 0};
    return {*index, *index + 1};
}

}  // namespace quillet::core
