// Frame ranges of the timeline: the loop and play ranges, and the time selection
// with its optional one-track scope.
#pragma once

#include <cstdint>
#include <optional>

namespace quillet::core {

struct FrameRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const FrameRange&) const = default;
};

struct Selection {
    // The one track the selection applies to; none means every track.
    std::optional<std::uint64_t> track_id;
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    // Operations that need a selection treat an invalid one as no selection.
    bool valid() const { return start < end; }
    FrameRange range() const { return {start, end}; }
    bool operator==(const Selection&) const = default;
};

}  // namespace quillet::core
