#include "model/clip_order.hpp"

#include <algorithm>

namespace quillet::core {
namespace {

bool sorted_except(const std::vector<Clip>& clips, std::size_t skip) {
    const Clip* prev = nullptr;
    for (std::size_t k = 0; k < clips.size(); ++k) {
        if (k == skip)
            continue;
        if (prev && clips[k].timeline_start < prev->timeline_start)
            return false;
        prev = &clips[k];
    }
    return true;
}

}  // namespace

std::size_t reposition_clip(std::vector<Clip>& clips, std::size_t index) {
    const std::uint64_t start = clips[index].timeline_start;
    const auto first = clips.begin();
    const auto at = first + static_cast<std::ptrdiff_t>(index);
    const auto by_start = [](const Clip& a, const Clip& b) {
        return a.timeline_start < b.timeline_start;
    };
    if (!sorted_except(clips, index)) {
        // The rest is out of order too. A stable sort keeps the rest's relative
        // order and puts the moved clip among its equal starts by old position.
        const auto equal_before =
            std::count_if(first, at, [&](const Clip& c) { return c.timeline_start == start; });
        Clip moved = std::move(*at);
        clips.erase(at);
        std::stable_sort(clips.begin(), clips.end(), by_start);
        const auto pos =
            std::lower_bound(clips.begin(), clips.end(), moved, by_start) + equal_before;
        const auto placed = clips.insert(pos, std::move(moved));
        return static_cast<std::size_t>(placed - clips.begin());
    }
    // Stable order keeps equal starts in their old relative order: the moved
    // clip goes after equal starts that were before it and before those after it.
    auto left = std::upper_bound(
        first, at, start, [](std::uint64_t v, const Clip& c) { return v < c.timeline_start; });
    if (left != at) {
        std::rotate(left, at, at + 1);
        return static_cast<std::size_t>(left - first);
    }
    auto right = std::lower_bound(at + 1, clips.end(), start, [](const Clip& c, std::uint64_t v) {
        return c.timeline_start < v;
    });
    std::rotate(at, at + 1, right);
    return static_cast<std::size_t>(right - first) - 1;
}

std::size_t insert_clip_sorted(std::vector<Clip>& clips, Clip clip) {
    clips.push_back(std::move(clip));
    return reposition_clip(clips, clips.size() - 1);
}

}  // namespace quillet::core
