// Cuts at a position: zero-crossing snap, split, and trims of a clip's start or
// end.
#include <algorithm>

#include "model/clip_order.hpp"
#include "model/edit_scope.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {
namespace {

// Strict on both sides, so a cut exactly at a clip's start or end never yields an empty piece.
bool strictly_inside(const Clip& c, std::uint64_t x) {
    return c.timeline_start < x && x < c.end();
}

// A clip whose end can move to x and still keep the minimum length.
bool end_trimmable_at(const Clip& c, std::uint64_t x) {
    // The start <= x test comes first so x - start cannot underflow; x equal to the end is
    // excluded because nothing would change.
    return c.timeline_start <= x && x - c.timeline_start >= kMinTrimLength && x < c.end();
}

// A clip whose start can move to x and still keep the minimum length.
bool start_trimmable_at(const Clip& c, std::uint64_t x) {
    const std::uint64_t e = c.end();
    // e - x is only evaluated once x < e holds.
    return c.timeline_start < x && x < e && e - x >= kMinTrimLength;
}

// Called before push_undo, so an edit that would touch no clip records no undo step.
template <class Pred>
bool any_clip_in(const TrackList& tracks, TrackIndexRange range, Pred pred) {
    for (std::size_t i = range.begin; i < range.end; ++i) {
        for (const Clip& c : tracks[i].clips) {
            if (pred(c))
                return true;
        }
    }
    return false;
}

// The trims change only this first matching clip per track; split_at uses it only as a test.
template <class Pred>
std::optional<std::size_t> first_clip(const Track& track, Pred pred) {
    for (std::size_t k = 0; k < track.clips.size(); ++k) {
        if (pred(track.clips[k]))
            return k;
    }
    return std::nullopt;
}

// Moves every clip starting at or after `from` left by `shift`, not below 0.
void ripple_left(std::vector<Clip>& clips, std::uint64_t from, std::uint64_t shift) {
    for (Clip& c : clips) {
        if (c.timeline_start >= from)
            c.timeline_start = base::sat_sub(c.timeline_start, shift);
    }
}

}  // namespace

// The first clip in scope that strictly contains x decides. The asset's nearest zero crossing to
// the matching source frame is mapped back onto the timeline. For example, a clip at 1000 with
// source offset 500 and x 1200 gives q 700, and a crossing at 690 gives 1190.
std::uint64_t Project::snap_to_zero_crossing(std::uint64_t x, TrackScope scope) const {
    if (!snap_zero_crossing || tracks.empty())
        return x;
    const std::uint64_t window = zero_crossing_window(sample_rate);
    const TrackIndexRange range = scoped_tracks(tracks, scope);
    for (std::size_t i = range.begin; i < range.end; ++i) {
        for (const Clip& c : tracks[i].clips) {
            if (!strictly_inside(c, x))
                continue;
            // Offsets and lengths may come from a file: a sum that wraps lies
            // beyond the asset, where there is nothing to snap to.
            const auto q = base::checked_add(c.source_offset, x - c.timeline_start);
            if (!q || !c.asset)
                return x;
            const std::uint64_t z = c.asset->nearest_zero_crossing(*q, window);
            const std::uint64_t candidate =
                z >= *q ? base::sat_add(x, z - *q) : base::sat_sub(x, *q - z);
            // A candidate on or past an edge is refused, keeping split_at from producing an empty
            // piece.
            return strictly_inside(c, candidate) ? candidate : x;
        }
    }
    return x;
}

bool Project::split_at(std::uint64_t position, TrackScope scope) {
    // Every track in scope is cut at the same snapped frame, taken from the first clip containing
    // the position.
    const std::uint64_t d = snap_to_zero_crossing(position, scope);
    const TrackIndexRange range = scoped_tracks(tracks, scope);
    const auto splits = [d](const Clip& c) { return strictly_inside(c, d); };
    if (!any_clip_in(tracks, range, splits))
        return false;

    push_undo();
    for (std::size_t i = range.begin; i < range.end; ++i) {
        // Tracks with no clip at d are skipped before tracks.edit is called.
        if (!first_clip(tracks[i], splits))
            continue;
        Track& track = tracks.edit(i);
        std::vector<Clip> rebuilt;
        rebuilt.reserve(track.clips.size() + 1);
        for (Clip& c : track.clips) {
            if (!splits(c)) {
                rebuilt.push_back(std::move(c));
                continue;
            }
            // The left piece keeps the original id and fade-in, and the right keeps the fade-out;
            // clip_piece zeroes the fades at the cut. No crossfade pass runs here.
            rebuilt.push_back(clip_piece(c, c.timeline_start, d));
            Clip right = clip_piece(c, d, c.end());
            right.id = next_object_id();
            rebuilt.push_back(std::move(right));
        }
        if (rebuilt.size() >= 2)
            sort_clips_by_start(rebuilt);
        track.clips = std::move(rebuilt);
    }
    mark_changed();
    return true;
}

bool Project::trim_clip_end_at(std::uint64_t position, TrackScope scope, bool ripple) {
    const std::uint64_t d = snap_to_zero_crossing(position, scope);
    const TrackIndexRange range = scoped_tracks(tracks, scope);
    const auto trimmable = [d](const Clip& c) { return end_trimmable_at(c, d); };
    if (!any_clip_in(tracks, range, trimmable))
        return false;

    push_undo();
    for (std::size_t i = range.begin; i < range.end; ++i) {
        if (const auto k = first_clip(tracks[i], trimmable)) {
            Track& track = tracks.edit(i);
            Clip& c = track.clips[*k];
            const std::uint64_t old_end = c.end();
            // Example: a clip at 1000 of length 5000 trimmed at 3000 gets length 2000; with
            // ripple, clips starting at or after 6000 move left by 3000.
            c.length = d - c.timeline_start;
            c.fade_in_frames = std::min(c.fade_in_frames, c.length);
            c.fade_out_frames = std::min(c.fade_out_frames, c.length);
            if (ripple)
                ripple_left(track.clips, old_end, old_end - d);
            // Clips starting between d and the old end are not rippled, so rippled clips can land
            // before them; the sort restores start order.
            sort_clips_by_start(track.clips);
            if (auto_crossfade)
                track.apply_auto_crossfades();
        } else if (auto_crossfade && tracks[i].auto_crossfades_pending()) {
            // The pass runs over every track in scope, trimmed or not.
            tracks.edit(i).apply_auto_crossfades();
        }
    }
    mark_changed();
    return true;
}

std::optional<std::uint64_t> Project::trim_clip_start_at(std::uint64_t position, TrackScope scope,
                                                         bool ripple) {
    const std::uint64_t e = snap_to_zero_crossing(position, scope);
    const TrackIndexRange range = scoped_tracks(tracks, scope);
    const auto trimmable = [e](const Clip& c) { return start_trimmable_at(c, e); };
    if (!any_clip_in(tracks, range, trimmable))
        return std::nullopt;

    push_undo();
    // Without ripple the returned playhead is e; a ripple trim returns the smallest original start
    // among the trimmed clips.
    std::uint64_t playhead = e;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        if (const auto k = first_clip(tracks[i], trimmable)) {
            Track& track = tracks.edit(i);
            Clip& c = track.clips[*k];
            const std::uint64_t s = c.timeline_start;
            const std::uint64_t old_end = c.end();
            // The offset advances by the frames cut from the front, so the remaining audio stays
            // as it was: s 1000, e 1500, old end 4000 gives offset +500 and length 2500.
            c.source_offset = base::sat_add(c.source_offset, e - s);
            c.length = old_end - e;
            c.fade_in_frames = std::min(c.fade_in_frames, c.length);
            c.fade_out_frames = std::min(c.fade_out_frames, c.length);
            if (ripple) {
                // The clip keeps its place and everything after it closes up.
                playhead = std::min(playhead, s);
                // The clip's own start lies below old_end, so it stays put while later clips close
                // the e - s gap.
                ripple_left(track.clips, old_end, e - s);
                sort_clips_by_start(track.clips);
            } else {
                c.timeline_start = e;
                // The clip moves right to e, and only it can be out of order, so repositioning it
                // alone is enough.
                reposition_clip(track.clips, *k);
            }
            if (auto_crossfade)
                track.apply_auto_crossfades();
        } else if (auto_crossfade && tracks[i].auto_crossfades_pending()) {
            tracks.edit(i).apply_auto_crossfades();
        }
    }
    mark_changed();
    return playhead;
}

}  // namespace quillet::core
