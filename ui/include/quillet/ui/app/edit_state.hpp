// Small operations on the project and the timeline view that commands,
// shortcuts, dialogs and the frame share: clip lookups by position, renaming a
// marker, adding a marker at the playhead and showing or hiding a track's
// volume automation. (Adding an empty track is `add_track`, app.hpp.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/core/project.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

struct App;

// A clip found by position: its track, its id, where it lies and its name.
struct ClipInfo {
    std::uint64_t track_id = 0;
    std::uint64_t clip_id = 0;
    std::uint64_t start = 0;
    // start + length, saturating.
    std::uint64_t end = 0;
    std::string name;
    friend bool operator==(const ClipInfo&, const ClipInfo&) = default;
};

// A clip contains every position from its start to its end, both included.

// The cached selected clip when there is one; otherwise, on the selected track
// (the first track when none is selected or it is gone), the first clip that
// contains the position, else that track's first clip. The answer becomes the
// view's selected clip.
std::optional<ClipRef> find_clip_at(std::optional<ClipRef> cached, App& app,
                                    std::uint64_t position);
// The cached answer when there is one; otherwise the first clip of any track, in
// order, that contains the position.
std::optional<ClipInfo> clip_info_at(const std::optional<ClipInfo>& cached,
                                     const core::TrackList& tracks, std::uint64_t position);
// As clip_info_at without a cache; when `scoped`, only on the track `track_id`.
std::optional<ClipInfo> clip_info_at_on_track(const core::TrackList& tracks, std::uint64_t position,
                                              bool scoped, std::uint64_t track_id);
// Where playback starts: the valid selection's start when given, else the
// selected clip's start; none when neither exists.
std::optional<std::uint64_t> playback_start_position(std::optional<std::uint64_t> selection_start,
                                                     const core::TrackList& tracks,
                                                     std::optional<ClipRef> selected_clip);

// The index of the selected track; 0 when none is selected or it is gone; none
// without tracks.
std::optional<std::size_t> selected_track_index(const App& app);

// Renames the marker with this id (undoable); an unknown id changes nothing.
void rename_marker(core::Project& project, std::uint64_t marker_id, std::string name);
// A marker "M{n}" at the playhead (undoable), reported on the status line.
void add_marker_at_playhead(App& app);
// Shows or hides the volume automation lane of the selected (else the first)
// track and selects it; reported on the status line. No undo, no revision.
void toggle_volume_automation(App& app);

}  // namespace quillet::ui
