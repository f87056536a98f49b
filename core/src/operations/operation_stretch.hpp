// The stretch of the project that the selection operations (silence, loudness,
// time and pitch, plug-in render) work on.
#pragma once

#include <cstdint>
#include <optional>

#include "quillet/core/project.hpp"

namespace quillet::core {

struct OperationStretch {
    // The one track in scope; none means every track.
    TrackScope scope;
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    std::uint64_t length() const { return end - start; }
};

// The valid selection with its track scope; otherwise [0, project end) over
// every track, none when the project holds no audio frame.
inline std::optional<OperationStretch> operation_stretch(const Project& project) {
    if (project.selection && project.selection->valid()) {
        const Selection& s = *project.selection;
        return OperationStretch{s.track_id, s.start, s.end};
    }
    const std::uint64_t end = tracks_end_frame(project.tracks);
    if (end == 0)
        return std::nullopt;
    return OperationStretch{std::nullopt, 0, end};
}

// Whether a clip of the track overlaps [a, b).
inline bool has_clip_in(const Track& track, std::uint64_t a, std::uint64_t b) {
    for (const Clip& c : track.clips) {
        if (c.timeline_start < b && c.end() > a)
            return true;
    }
    return false;
}

}  // namespace quillet::core
