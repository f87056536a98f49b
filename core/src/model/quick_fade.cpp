/*
 * Sets a clip's fade in or fade out from a position x. Inside a clip the fade reaches x; on a clip
 * edge it toggles between zero and a default of a quarter of the rate, at least 64 frames. The
 * scoped track is searched first, then every track in order. The first clip whose span, ends
 * included, contains x is used. The fade is returned in seconds, or none when no clip touches x.
 */
#include <algorithm>

#include "quillet/core/project.hpp"

namespace quillet::core {
namespace {

struct FoundClip {
    std::size_t track = 0;
    std::size_t clip = 0;
};

std::optional<FoundClip> clip_touching(const TrackList& tracks, std::size_t track,
                                       std::uint64_t x) {
    const auto& clips = tracks[track].clips;
    for (std::size_t k = 0; k < clips.size(); ++k) {
        if (clips[k].timeline_start <= x && x <= clips[k].end())
            return FoundClip{track, k};
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> Project::quick_fade(std::uint64_t x, TrackScope scope, bool fade_in) {
    const std::uint64_t rate = std::max<std::uint64_t>(sample_rate, 1);
    const std::uint64_t default_fade = std::max<std::uint64_t>(rate / 4, 64);

    // The scoped track first; when it has no clip there, any track.
    std::optional<FoundClip> found;
    if (scope) {
        if (const auto t = tracks.index_of(*scope))
            found = clip_touching(tracks, *t, x);
    }
    for (std::size_t t = 0; !found && t < tracks.size(); ++t)
        found = clip_touching(tracks, t, x);
    if (!found)
        return std::nullopt;

    const Clip& c = tracks[found->track].clips[found->clip];
    const std::uint64_t current = fade_in ? c.fade_in_frames : c.fade_out_frames;
    const std::uint64_t other = fade_in ? c.fade_out_frames : c.fade_in_frames;
    // Room is what the other fade leaves, so the new value plus the other fade never exceeds the
    // length: length 1000, other 300, fading in from s+900 gives min(900, 700) = 700.
    const std::uint64_t room = base::sat_sub(c.length, other);
    const std::uint64_t s = c.timeline_start;
    const std::uint64_t e = c.end();
    std::uint64_t value = 0;
    if (s < x && x < e) {
        // Inside the clip: the fade reaches the position.
        value = std::min(fade_in ? x - s : e - x, room);
    } else if (current == 0) {
        // On an edge: toggle a default fade, leaving room for the other one.
        value = std::max<std::uint64_t>(std::min(default_fade, room / 2), c.length > other ? 1 : 0);
    }

    push_undo();
    Clip& target = tracks.edit(found->track).clips[found->clip];
    (fade_in ? target.fade_in_frames : target.fade_out_frames) = value;
    mark_changed();
    return static_cast<double>(value) / static_cast<double>(rate);
}

}  // namespace quillet::core
