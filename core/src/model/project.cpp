/*
 * Builds projects, reports their duration, adds a track holding one asset, and keeps the play
 * range in step with the selection. Each project takes a distinct identity from a process-wide
 * atomic counter. Edits here push undo before changing tracks and call mark_changed after.
 */
#include "quillet/core/project.hpp"

#include <algorithm>
#include <atomic>

#include "quillet/core/object_id.hpp"

namespace quillet::core {
namespace {

std::uint64_t next_project_identity() {
    // Projects may be built on worker threads (a project read from a file).
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// A rate below kMinSampleRate is raised to it.
Project::Project(std::uint32_t rate)
    : sample_rate(std::max(rate, kMinSampleRate)), identity_(next_project_identity()) {}

double Project::duration_secs() const {
    return static_cast<double>(tracks_end_frame(tracks)) /
           static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
}

// Returns the new track's id, not the clip's; the clip spans the whole asset from `start`, and its
// other fields keep Clip's defaults.
std::uint64_t Project::add_track_with_asset(AssetRef asset, std::uint64_t start) {
    push_undo();
    // The track's id is drawn before its clip's.
    Track track = Track::create(asset->name(), tracks.size());
    Clip clip;
    clip.id = next_object_id();
    clip.name = asset->name();
    clip.timeline_start = start;
    clip.length = asset->frames();
    clip.asset = std::move(asset);
    track.clips.push_back(std::move(clip));
    const std::uint64_t id = track.id;
    tracks.push_back(std::move(track));
    mark_changed();
    return id;
}

// Returns whether play_range changed, and bumps revision only then, so repeated calls with the
// same selection leave revision alone.
bool Project::update_play_range() {
    if (selection && selection->valid()) {
        const FrameRange wanted = selection->range();
        if (play_range == wanted)
            return false;
        play_range = wanted;
    } else {
        if (!play_range)
            return false;
        play_range.reset();
    }
    ++revision;
    return true;
}

}  // namespace quillet::core
