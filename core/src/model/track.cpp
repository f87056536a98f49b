/*
 * Builds new tracks with a fresh object id and a palette color chosen from the count of tracks
 * before them, and keeps a track's volume automation sorted by frame.
 */
#include "quillet/core/track.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/core/object_id.hpp"

namespace quillet::core {

Track Track::create(std::string name, std::size_t tracks_before) {
    Track track;
    track.id = next_object_id();
    track.name = std::move(name);
    track.color = track_palette_color(tracks_before);
    return track;
}

// Returns the index of the point for this frame after clamping the gain. An existing point at the
// frame is overwritten in place. Otherwise the point is appended and the list re-sorted, e.g.
// points at 0 and 100 plus frame 50 gives index 1.
std::size_t Track::set_automation_point(std::uint64_t frame, float gain_db) {
    // fmax first: it drops a NaN operand, where std::max would keep it.
    const float gain = std::fmin(std::fmax(gain_db, kAutomationMinDb), kAutomationMaxDb);
    for (std::size_t i = 0; i < volume_automation.size(); ++i) {
        if (volume_automation[i].frame == frame) {
            volume_automation[i].gain_db = gain;
            return i;
        }
    }
    volume_automation.push_back({frame, gain});
    std::stable_sort(
        volume_automation.begin(), volume_automation.end(),
        [](const AutomationPoint& a, const AutomationPoint& b) { return a.frame < b.frame; });
    // Searched again because sorting moved the appended point. The loop above returned for any
    // earlier match, so this match is the new point.
    const auto it = std::find_if(volume_automation.begin(), volume_automation.end(),
                                 [&](const AutomationPoint& p) { return p.frame == frame; });
    return static_cast<std::size_t>(it - volume_automation.begin());
}

}  // namespace quillet::core
