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

Clip clip_piece(const Clip& clip, std::uint64_t from, std::uint64_t to) {
    Clip piece = clip;
    const std::uint64_t length = to - from;
    piece.timeline_start = from;
    piece.source_offset = base::sat_add(clip.source_offset, from - clip.timeline_start);
    piece.length = length;
    piece.fade_in_frames = from == clip.timeline_start ? std::min(clip.fade_in_frames, length) : 0;
    piece.fade_out_frames = to == clip.end() ? std::min(clip.fade_out_frames, length) : 0;
    return piece;
}

}  // namespace quillet::core
