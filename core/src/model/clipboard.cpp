// Cut, copy and paste of the clip pieces under the time selection.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "model/automatic_crossfades.hpp"
#include "model/clip_order.hpp"
#include "model/edit_scope.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {

std::optional<Clipboard> Project::copy_selection() const {
    if (!selection || !selection->valid())
        return std::nullopt;
    const std::uint64_t a = selection->start;
    const std::uint64_t b = selection->end;
    const TrackIndexRange range = scoped_tracks(tracks, selection->track_id);
    // A one-track copy pastes relative to the target track, an all-track copy
    // relative to the first.
    const std::size_t base = selection->track_id ? range.begin : 0;

    Clipboard board;
    board.length = b - a;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        for (const Clip& c : tracks[i].clips) {
            const std::uint64_t s = c.timeline_start;
            const std::uint64_t lo = std::max(s, a);
            const std::uint64_t hi = std::min(c.end(), b);
            if (lo >= hi)
                continue;
            ClipboardEntry entry;
            entry.track_offset = i - base;
            // The piece sounds as it did in the clip: pasted back over the
            // gap it came from, it joins its neighbours without a seam.
            entry.clip = clip_piece(c, lo, hi);
            entry.clip.id = next_object_id();
            entry.clip.timeline_start = lo - a;
            board.entries.push_back(std::move(entry));
        }
    }
    if (board.entries.empty())
        return std::nullopt;
    return board;
}

std::optional<Clipboard> Project::cut_selection() {
    auto board = copy_selection();
    if (!board)
        return std::nullopt;
    delete_range(*selection, /*ripple=*/true);
    return board;
}

bool Project::paste_clips(std::uint64_t frame, std::size_t base_index,
                          std::span<const ClipboardEntry> entries) {
    if (entries.empty())
        return false;
    push_undo();
    // Tracks that have had one full crossfade pass in this paste; after it, only
    // the pairs around each further clip can change.
    std::unordered_set<std::size_t> settled;
    for (const ClipboardEntry& entry : entries) {
        const std::uint64_t target = base::sat_add(base_index, entry.track_offset);
        while (tracks.size() <= target) {
            const std::size_t index = tracks.size();
            tracks.push_back(Track::create(fmt::format("Track {}", index + 1), index));
        }
        const std::size_t t = static_cast<std::size_t>(target);
        Track& track = tracks.edit(t);
        Clip clip = entry.clip;
        clip.id = next_object_id();
        clip.timeline_start = base::sat_add(entry.clip.timeline_start, frame);
        const std::size_t at = insert_clip_sorted(track.clips, std::move(clip));
        if (!auto_crossfade)
            continue;
        if (settled.insert(t).second) {
            track.apply_auto_crossfades();
        } else {
            raise_crossfades_around(track.clips, at);
        }
    }
    mark_changed();
    return true;
}

}  // namespace quillet::core
