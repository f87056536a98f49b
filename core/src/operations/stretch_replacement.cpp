/*
 * Rebuilds a track's clip list around a replaced stretch in one pass. Clips ending by a stay as
 * they are, clips starting at or after b shift by the change in length, and overlapping clips keep
 * only their parts outside [a, b). The new clip is then appended, and a stable sort restores start
 * order.
 */
#include "operations/stretch_replacement.hpp"

#include <algorithm>

#include "quillet/core/object_id.hpp"

namespace quillet::core {

void replace_stretch_clips(std::vector<Clip>& clips, std::uint64_t a, std::uint64_t b,
                           AssetRef asset) {
    const std::uint64_t h = b - a;
    const std::uint64_t g = asset->frames();
    std::vector<Clip> rebuilt;
    rebuilt.reserve(clips.size() + 2);
    for (Clip& c : clips) {
        const std::uint64_t s = c.timeline_start;
        const std::uint64_t e = c.end();
        if (e <= a) {
            rebuilt.push_back(std::move(c));
            continue;
        }
        if (s >= b) {
            // Example: a = 1000, b = 3000 and an asset of 1500 frames move a clip at 5000 to 4500.
            c.timeline_start = start_after_stretch(s, h, g);
            rebuilt.push_back(std::move(c));
            continue;
        }
        // Overlaps the stretch: only what lies outside it survives. The tail
        // draws its id after the head exists, in visiting order.
        if (s < a)
            rebuilt.push_back(clip_piece(c, s, a));
        if (e > b) {
            Clip tail = clip_piece(c, b, e);
            tail.id = next_object_id();
            // The tail starts right where the new clip ends, at a plus the asset's length.
            tail.timeline_start = base::sat_add(a, g);
            rebuilt.push_back(std::move(tail));
        }
    }
    Clip fresh;
    fresh.id = next_object_id();
    fresh.name = asset->name();
    fresh.timeline_start = a;
    fresh.length = g;
    fresh.asset = std::move(asset);
    rebuilt.push_back(std::move(fresh));
    if (rebuilt.size() > 1)
        sort_clips_by_start(rebuilt);
    clips = std::move(rebuilt);
}

}  // namespace quillet::core
