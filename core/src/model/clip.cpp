#include "quillet/core/clip.hpp"

#include <algorithm>

namespace quillet::core {

void sort_clips_by_start(std::vector<Clip>& clips) {
    // Edits leave lists sorted or nearly so; checking first spares the
    // temporary buffer of a stable sort in the common case.
    const auto by_start = [](const Clip& a, const Clip& b) {
        return a.timeline_start < b.timeline_start;
    };
    if (std::is_sorted(clips.begin(), clips.end(), by_start))
        return;
    std::stable_sort(clips.begin(), clips.end(), by_start);
}

}  // namespace quillet::core
