// Timeline markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillet::core {

inline constexpr std::size_t kMarkerColorCount = 8;

struct Marker {
    std::uint64_t id = 0;
    std::uint64_t frame = 0;
    std::string name;
    // 0..7 for markers made here; a loaded file may hold any byte, so readers
    // index with marker_color_slot().
    std::uint8_t color_idx = 0;

    bool operator==(const Marker&) const = default;
};

// The palette slot a colour index stands for: the index modulo the 8 colours.
constexpr std::size_t marker_color_slot(std::uint8_t color_idx) {
    return color_idx % kMarkerColorCount;
}

// Stable: markers on the same frame keep their order.
void sort_markers_by_frame(std::vector<Marker>& markers);

}  // namespace quillet::core
