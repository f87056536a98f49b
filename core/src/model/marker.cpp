/*
 * Sorts markers by frame, keeping markers on the same frame in their existing order.
 */
#include "quillet/core/marker.hpp"

#include <algorithm>

namespace quillet::core {

void sort_markers_by_frame(std::vector<Marker>& markers) {
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
}

}  // namespace quillet::core
