// Overlapping neighbours on a track get a crossfade as long as their overlap,
// so a move or trim that makes clips overlap never produces a hard edge.
#include "model/automatic_crossfades.hpp"

#include <algorithm>

#include "quillet/core/track.hpp"

namespace quillet::core {
namespace {

bool starts_sorted(const std::vector<Clip>& clips) {
    return std::is_sorted(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) {
        return a.timeline_start < b.timeline_start;
    });
}

// Fades are only ever raised: a longer fade the user set stays.
void raise_pair(Clip& p, Clip& n) {
    const std::uint64_t overlap = crossfade_overlap(p, n);
    if (overlap == 0)
        return;
    p.fade_out_frames = std::max(p.fade_out_frames, overlap);
    n.fade_in_frames = std::max(n.fade_in_frames, overlap);
}

}  // namespace

std::uint64_t crossfade_overlap(const Clip& p, const Clip& n) {
    const std::uint64_t p_end = p.end();
    if (!(p.timeline_start < n.timeline_start && n.timeline_start < p_end))
        return 0;
    const std::uint64_t overlap = p_end - n.timeline_start;
    return (overlap < p.length && overlap < n.length) ? overlap : 0;
}

void raise_crossfades_around(std::vector<Clip>& clips, std::size_t index) {
    if (index > 0)
        raise_pair(clips[index - 1], clips[index]);
    if (index + 1 < clips.size())
        raise_pair(clips[index], clips[index + 1]);
}

void Track::apply_auto_crossfades() {
    sort_clips_by_start(clips);
    for (std::size_t i = 0; i + 1 < clips.size(); ++i)
        raise_pair(clips[i], clips[i + 1]);
}

bool Track::auto_crossfades_pending() const {
    if (!starts_sorted(clips))
        return true;
    for (std::size_t i = 0; i + 1 < clips.size(); ++i) {
        const std::uint64_t overlap = crossfade_overlap(clips[i], clips[i + 1]);
        if (overlap > clips[i].fade_out_frames || overlap > clips[i + 1].fade_in_frames) {
            return true;
        }
    }
    return false;
}

}  // namespace quillet::core
