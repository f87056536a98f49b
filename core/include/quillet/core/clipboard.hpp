// Clip pieces cut or copied from the time selection. One clipboard belongs to
// the application, not to a project: a new project leaves it as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/core/clip.hpp"

namespace quillet::core {

struct ClipboardEntry {
    // Position of the source track relative to the base track of the copy: 0 for
    // a copy from one track, the track's index for a copy from all tracks.
    std::uint64_t track_offset = 0;
    // Its timeline_start is relative to the start of the copied range.
    Clip clip;

    bool operator==(const ClipboardEntry&) const = default;
};

struct Clipboard {
    // In track order, then clip order.
    std::vector<ClipboardEntry> entries;
    // Length of the copied range.
    std::uint64_t length = 0;

    bool operator==(const Clipboard&) const = default;
};

}  // namespace quillet::core
