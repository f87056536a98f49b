// Whole-clip edits and range deletion: nudge, remove, duplicate, delete_range.
#include <algorithm>
#include <limits>

#include "model/clip_order.hpp"
#include "model/edit_scope.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {
namespace {

struct ClipLocation {
    std::size_t track = 0;
    std::size_t clip = 0;
};

std::optional<ClipLocation> locate_clip(const TrackList& tracks, std::uint64_t track_id,
                                        std::uint64_t clip_id) {
    const auto t = tracks.index_of(track_id);
    if (!t)
        return std::nullopt;
    const auto& clips = tracks[*t].clips;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        if (clips[c].id == clip_id)
            return ClipLocation{*t, c};
    }
    return std::nullopt;
}

// Start + delta computed signed, stopping at 0 and at the largest frame.
std::uint64_t shifted_start(std::uint64_t start, std::int64_t delta) {
    if (delta >= 0)
        return base::sat_add(start, static_cast<std::uint64_t>(delta));
    // Negating in unsigned arithmetic is exact even for the most negative delta.
    return base::sat_sub(start, std::uint64_t{0} - static_cast<std::uint64_t>(delta));
}

bool starts_sorted(const std::vector<Clip>& clips) {
    return std::is_sorted(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) {
        return a.timeline_start < b.timeline_start;
    });
}

// Whether deleting [a, b) would change the track; untouched tracks stay shared
// with the undo history instead of being rebuilt into an equal copy.
bool delete_changes_track(const Track& track, std::uint64_t a, std::uint64_t b, bool ripple) {
    for (const Clip& c : track.clips) {
        if (c.end() <= a)
            continue;
        if (c.timeline_start < b || ripple)
            return true;
    }
    return !starts_sorted(track.clips);
}

}  // namespace

bool Project::nudge_clip(std::uint64_t track_id, std::uint64_t clip_id, std::int64_t delta) {
    const auto at = locate_clip(tracks, track_id, clip_id);
    if (!at)
        return false;
    const std::uint64_t old_start = tracks[at->track].clips[at->clip].timeline_start;
    const std::uint64_t new_start = shifted_start(old_start, delta);
    if (new_start == old_start)
        return false;

    push_undo();
    Track& track = tracks.edit(at->track);
    track.clips[at->clip].timeline_start = new_start;
    reposition_clip(track.clips, at->clip);
    if (auto_crossfade)
        track.apply_auto_crossfades();
    mark_changed();
    return true;
}

bool Project::remove_clip(std::uint64_t track_id, std::uint64_t clip_id) {
    const auto at = locate_clip(tracks, track_id, clip_id);
    if (!at)
        return false;
    push_undo();
    auto& clips = tracks.edit(at->track).clips;
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(at->clip));
    mark_changed();
    return true;
}

bool Project::duplicate_clip(std::uint64_t track_id, std::uint64_t clip_id) {
    const auto at = locate_clip(tracks, track_id, clip_id);
    if (!at)
        return false;
    push_undo();
    auto& clips = tracks.edit(at->track).clips;
    Clip copy = clips[at->clip];
    copy.id = next_object_id();
    copy.timeline_start = clips[at->clip].end();
    const std::size_t index = at->clip + 1;
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(index), std::move(copy));
    reposition_clip(clips, index);
    mark_changed();
    return true;
}

void Project::delete_range(const Selection& range, bool ripple) {
    // A copy: the argument may be this project's own selection, which a ripple
    // clears below.
    const Selection sel = range;
    const std::uint64_t a = sel.start;
    const std::uint64_t b = sel.end;
    if (a >= b)
        return;
    // Always, even when no clip is touched: the user asked for a delete.
    push_undo();
    const std::uint64_t gap = b - a;
    const TrackIndexRange scope = scoped_tracks(tracks, sel.track_id);
    for (std::size_t i = scope.begin; i < scope.end; ++i) {
        if (!delete_changes_track(tracks[i], a, b, ripple))
            continue;
        Track& track = tracks.edit(i);
        std::vector<Clip> rebuilt;
        rebuilt.reserve(track.clips.size() + 1);
        for (Clip& c : track.clips) {
            const std::uint64_t s = c.timeline_start;
            const std::uint64_t e = c.end();
            if (e <= a) {
                rebuilt.push_back(std::move(c));
                continue;
            }
            if (s >= b) {
                if (ripple)
                    c.timeline_start = base::sat_sub(s, gap);
                rebuilt.push_back(std::move(c));
                continue;
            }
            // The clip overlaps the range: keep what lies outside it. The right
            // piece draws its id after the left piece exists.
            if (s < a)
                rebuilt.push_back(clip_piece(c, s, a));
            if (e > b) {
                Clip right = clip_piece(c, b, e);
                right.id = next_object_id();
                right.timeline_start = ripple ? a : b;
                rebuilt.push_back(std::move(right));
            }
        }
        if (rebuilt.size() >= 2)
            sort_clips_by_start(rebuilt);
        track.clips = std::move(rebuilt);
    }
    if (ripple)
        selection.reset();
    mark_changed();
}

}  // namespace quillet::core
