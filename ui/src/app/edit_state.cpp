/*
 * Finds clips, positions and tracks for edit commands, and changes markers and a track's
 * automation view. Each lookup that takes a `cached` result returns it unchanged and searches only
 * when it is empty. Positions are frames; a clip contains both its start and its end. Marker edits
 * push an undo step before changing the list and then mark the project changed.
 */
#include "quillet/ui/app/edit_state.hpp"

#include <fmt/format.h>

#include "quillet/core/object_id.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/text/time_text.hpp"

namespace quillet::ui {
namespace {

// Both ends count: a clip from 100 to 200 contains 100 and 200, so at a boundary shared with the
// next clip the one earlier in the list wins.
bool contains(const core::Clip& clip, std::uint64_t position) {
    return clip.timeline_start <= position && position <= clip.end();
}

ClipInfo info_of(const core::Track& track, const core::Clip& clip) {
    return {track.id, clip.id, clip.timeline_start, clip.end(), clip.name};
}

// The first match in the track's clip order, not the clip that is earliest in time.
std::optional<ClipInfo> first_containing(const core::Track& track, std::uint64_t position) {
    for (const core::Clip& clip : track.clips) {
        if (contains(clip, position))
            return info_of(track, clip);
    }
    return std::nullopt;
}

// The selected track when it exists, else the first track; null without tracks.
const core::Track* selected_or_first(const App& app) {
    const auto& tracks = app.project.tracks;
    if (tracks.empty())
        return nullptr;
    if (app.timeline_view.selected_track) {
        if (const core::Track* t = tracks.find(*app.timeline_view.selected_track))
            return t;
    }
    return &tracks.front();
}

}  // namespace

// A cached reference is returned without touching the selection. Otherwise, when no clip on the
// track contains the position, the track's first clip is chosen anyway, and the choice becomes the
// selected clip.
std::optional<ClipRef> find_clip_at(std::optional<ClipRef> cached, App& app,
                                    std::uint64_t position) {
    if (cached)
        return cached;
    const core::Track* track = selected_or_first(app);
    if (track == nullptr || track->clips.empty())
        return std::nullopt;
    const core::Clip* found = &track->clips.front();
    for (const core::Clip& clip : track->clips) {
        if (contains(clip, position)) {
            found = &clip;
            break;
        }
    }
    const ClipRef ref{track->id, found->id};
    app.timeline_view.selected_clip = ref;
    return ref;
}

std::optional<ClipInfo> clip_info_at(const std::optional<ClipInfo>& cached,
                                     const core::TrackList& tracks, std::uint64_t position) {
    if (cached)
        return cached;
    // Searches every track; the track id is ignored when not scoped.
    return clip_info_at_on_track(tracks, position, false, 0);
}

// Tracks are searched in list order. When scoped, an id that matches no track gives none.
std::optional<ClipInfo> clip_info_at_on_track(const core::TrackList& tracks, std::uint64_t position,
                                              bool scoped, std::uint64_t track_id) {
    for (const core::Track& track : tracks) {
        if (scoped && track.id != track_id)
            continue;
        if (auto info = first_containing(track, position))
            return info;
    }
    return std::nullopt;
}

// A selection start comes first, then the start of the selected clip; a clip reference whose track
// or clip is gone gives none.
std::optional<std::uint64_t> playback_start_position(std::optional<std::uint64_t> selection_start,
                                                     const core::TrackList& tracks,
                                                     std::optional<ClipRef> selected_clip) {
    if (selection_start)
        return selection_start;
    if (!selected_clip)
        return std::nullopt;
    const core::Track* track = tracks.find(selected_clip->track_id);
    if (track == nullptr)
        return std::nullopt;
    for (const core::Clip& clip : track->clips) {
        if (clip.id == selected_clip->clip_id)
            return clip.timeline_start;
    }
    return std::nullopt;
}

// An unknown marker id changes nothing and pushes no undo step.
void rename_marker(core::Project& project, std::uint64_t marker_id, std::string name) {
    for (std::size_t i = 0; i < project.markers.size(); ++i) {
        if (project.markers[i].id != marker_id)
            continue;
        project.push_undo();
        // The undo snapshot may have copied the list: look the marker up again.
        project.markers[i].name = std::move(name);
        project.mark_changed();
        return;
    }
}

void add_marker_at_playhead(App& app) {
    core::Project& p = app.project;
    const std::uint64_t frame = playhead_frame(app);
    const std::size_t before = p.markers.size();
    // The name counts the markers before this one: with two markers it is "M3".
    std::string name = fmt::format("M{}", before + 1);
    p.push_undo();
    core::Marker marker;
    marker.id = core::next_object_id();
    marker.frame = frame;
    marker.name = name;
    // Colours cycle through `kMarkerColorCount` in the order markers were added.
    marker.color_idx = static_cast<std::uint8_t>(before % core::kMarkerColorCount);
    p.markers.push_back(std::move(marker));
    // Sorting after the push keeps the list in frame order wherever the playhead was.
    core::sort_markers_by_frame(p.markers);
    p.mark_changed();
    set_status_message(
        app, texts::kAddedMarker.format(app.language, name, format_mm_ss(frame, p.sample_rate)),
        false);
}

// A selected track that no longer exists stops the toggle; with no selection the first track is
// used. No undo step is pushed.
void toggle_volume_automation(App& app) {
    auto& tracks = app.project.tracks;
    if (tracks.empty())
        return;
    std::size_t index = 0;
    if (app.timeline_view.selected_track) {
        const auto found = tracks.index_of(*app.timeline_view.selected_track);
        if (!found)
            return;
        index = *found;
    }
    core::Track& track = tracks.edit(index);
    track.show_automation = !track.show_automation;
    // The toggled track becomes the selected one.
    app.timeline_view.selected_track = track.id;
    const Language l = app.language;
    set_status_message(
        app,
        texts::kVolumeAutomationToggled.format(
            l, track.show_automation ? texts::kAutomationEnabled(l) : texts::kAutomationHidden(l),
            track.name),
        false);
}

}  // namespace quillet::ui
