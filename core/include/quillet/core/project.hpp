// The open project: the document the whole program edits, owned by the
// application record and changed only on the UI thread. Background jobs work on
// copies (the copy constructor): assets and the noise profile are shared, tracks
// are shared copy-on-write (TrackList), everything else is copied.
//
// Change protocol. Every change follows one of three patterns:
//  1. Undoable edit of what an UndoSnapshot holds (tracks and everything in
//     them, markers, master_fx, master_gain_db, selection): push_undo(), the
//     change, then mark_changed(). The edit methods below do all three; code
//     elsewhere that edits tracks, clips or markers as a user action does the
//     same itself (a mouse gesture pushes one snapshot when it begins).
//  2. Change without undo (auto_crossfade, snap_zero_crossing, loop_enabled,
//     loop_range, noise_profile, live effect settings): the change, then
//     mark_changed().
//  3. play_range follows the selection: update_play_range(), which raises the
//     revision but leaves `dirty` alone.
// An operation that finds nothing to do returns false or none and changes
// nothing: no snapshot, no revision change. The shell republishes the mix to the
// audio engine when (identity(), revision) differs from what it last published,
// so any change the engine must hear has to raise `revision`.
//
// Frame arithmetic saturates at the largest 64-bit value and stops at 0 on the
// left; values that may come from a file (offsets, lengths) are never allowed to
// wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/clipboard.hpp"
#include "quillet/core/export_segment.hpp"
#include "quillet/core/marker.hpp"
#include "quillet/core/selection.hpp"
#include "quillet/core/silence.hpp"
#include "quillet/core/time_pitch_mode.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/core/undo_snapshot.hpp"
#include "quillet/dsp/loudness.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/noise_profile.hpp"

namespace quillet::core {

inline constexpr char kUntitledProjectName[] = "Untitled Project";
inline constexpr std::uint32_t kFallbackSampleRate = 48000;
inline constexpr std::uint32_t kMinSampleRate = 8000;
// Trims refuse a position that would keep fewer frames than this.
inline constexpr std::uint64_t kMinTrimLength = 64;

// The track an edit is confined to, by id; none means every track.
using TrackScope = std::optional<std::uint64_t>;

class Project {
  public:
    // A new, empty project at this rate (raised to at least 8000 Hz), with a new
    // identity.
    explicit Project(std::uint32_t sample_rate = kFallbackSampleRate);

    // Copies keep the identity: a job's copy is the same project.
    Project(const Project&) = default;
    Project& operator=(const Project&) = default;
    Project(Project&&) noexcept = default;
    Project& operator=(Project&&) noexcept = default;

    // Tells projects apart for the run: every constructed project (the new-
    // project command, a project read from a file) draws a new value from a
    // process-wide counter, while edits, undo and redo never change it. Together
    // with `revision` it says whether what a consumer last saw (the mix
    // snapshot, a finished job, the plug-in registry) belongs to this project
    // at all, or to the one it replaced: two projects may both be at revision 1.
    std::uint64_t identity() const { return identity_; }

    std::string name = kUntitledProjectName;
    // Rate of every asset, of the mix and of exports.
    std::uint32_t sample_rate = kFallbackSampleRate;
    float master_gain_db = 0.0f;
    settings::MasterBusConfig master_fx;
    // Display order, top to bottom.
    TrackList tracks;
    // Sorted by frame (stable).
    std::vector<Marker> markers;
    bool loop_enabled = false;
    std::optional<FrameRange> loop_range;
    // Playback is confined to it; follows the valid selection; never saved.
    std::optional<FrameRange> play_range;
    std::optional<Selection> selection;
    // Overlapping neighbours get crossfades after nudges, trims and pastes.
    bool auto_crossfade = true;
    // Cut positions snap to the nearest zero crossing.
    bool snap_zero_crossing = true;
    // Null when no profile has been learned.
    settings::SharedNoiseProfile noise_profile;
    // Newest last; never saved.
    std::vector<UndoSnapshot> undo_stack;
    std::vector<UndoSnapshot> redo_stack;
    // The file last saved to or opened from.
    std::optional<std::filesystem::path> path;
    // Raised by one with every change; starts at 1.
    std::uint64_t revision = 1;
    // Unsaved changes exist.
    bool dirty = false;

    // [Model]
    // Raises the revision and sets the unsaved flag: the last step of every edit.
    void mark_changed() {
        ++revision;
        dirty = true;
    }
    // tracks_end_frame() / max(sample_rate, 1), in seconds.
    double duration_secs() const;
    // Appends a track named after the asset holding one clip of the whole asset
    // at `start` (undoable). Returns the new track's id. `asset` must not be null.
    std::uint64_t add_track_with_asset(AssetRef asset, std::uint64_t start);
    // Sets play_range to the valid selection's range, or clears it when there is
    // no valid selection; raises the revision (not `dirty`) when it changed.
    bool update_play_range();

    // [Undo and redo]
    UndoSnapshot snapshot() const;
    // Records the current state before an edit: at most 80 entries, and every new
    // entry clears the redo stack. Leaves revision and dirty to the edit.
    void push_undo();
    // The same for a snapshot taken before a change already under way: a
    // widget that changes the state while it draws, or a gesture whose entry is
    // made at its first change.
    void push_undo(UndoSnapshot before);
    // Restore the newest undo (redo) entry, keeping the current state on the
    // other stack. False, with nothing changed, when the stack is empty.
    bool undo();
    bool redo();

    // [Clipboard]
    // The clip pieces inside the valid selection (its track or all tracks), with
    // new ids and starts relative to the selection; a piece keeps a clip's fade
    // only where it keeps that clip's edge (clip_piece). None without a valid
    // selection or when no clip overlaps it. Draws ids but changes nothing.
    std::optional<Clipboard> copy_selection() const;
    // copy_selection(), then a rippled delete of the selection's range.
    std::optional<Clipboard> cut_selection();
    // Pastes every entry at `frame` onto track base_index + track_offset,
    // appending "Track N" tracks as needed. False when there are no entries.
    bool paste_clips(std::uint64_t frame, std::size_t base_index,
                     std::span<const ClipboardEntry> entries);

    // [Clip edits]
    // Moves a clip by `delta` frames, stopping at 0. False when the clip is
    // missing or would not move.
    bool nudge_clip(std::uint64_t track_id, std::uint64_t clip_id, std::int64_t delta);
    bool remove_clip(std::uint64_t track_id, std::uint64_t clip_id);
    // Deletes [start, end) of the selection from its track or from all tracks,
    // cutting clips at the edges; ripple closes the gap and clears the
    // selection. An empty range does nothing; any other range makes an undo
    // entry even when no clip lies in it.
    void delete_range(const Selection& range, bool ripple);
    // Inserts a copy with a new id right after the clip, starting at its end.
    bool duplicate_clip(std::uint64_t track_id, std::uint64_t clip_id);
    // `position` moved to the nearest zero crossing of the first clip in scope
    // that strictly contains it, when snapping is on and the crossing stays
    // inside that clip; else `position`.
    std::uint64_t snap_to_zero_crossing(std::uint64_t position, TrackScope scope) const;
    // Splits every clip in scope that strictly contains the (snapped) position.
    bool split_at(std::uint64_t position, TrackScope scope);
    // Cuts the end of the first clip of each track in scope that contains the
    // (snapped) position and keeps at least 64 frames before it.
    bool trim_clip_end_at(std::uint64_t position, TrackScope scope, bool ripple);
    // Cuts the start likewise. Returns the new playhead (the trim position, or
    // with ripple the earliest trimmed clip's start), none when nothing trimmed.
    std::optional<std::uint64_t> trim_clip_start_at(std::uint64_t position, TrackScope scope,
                                                    bool ripple);
    // Sets the fade-in (fade-out) of the clip under `position` to reach the
    // position, or on a clip edge toggles a default fade of max(rate/4, 64)
    // frames. Returns the fade in seconds, none when no clip is there.
    std::optional<double> quick_fade(std::uint64_t position, TrackScope scope, bool fade_in);

    // [Markers]
    // The stretches between markers up to the project end, for an export by
    // markers; with include_intro also [0, first marker).
    std::vector<ExportSegment> marker_segments(bool include_intro) const;

    // [Selection operations]
    // They work on the valid selection with its track scope, otherwise on
    // [0, project end) over every track. The destructive ones write every new
    // sample file before they change anything: a failure leaves the project,
    // its undo and its redo stacks as they were. A success makes one undo
    // entry.
    //
    // The plain sum of the clip renders of the unmuted tracks in scope over the
    // stretch. None when there is no stretch.
    std::optional<AnalysisMix> render_analysis_mix() const;
    // How many pauses truncate_silence would shorten and how much time it would
    // save. Zeros when there is no stretch. Changes nothing.
    SilenceReport preview_silence(const SilenceSettings& settings) const;
    // Shortens every long pause of the analysis mix to the kept margin: each
    // track in scope with clips in the stretch becomes one new clip of its kept
    // ranges joined by 8 ms crossfades; later clips move left; the selection
    // shrinks to the kept length. Nothing removed leaves the project alone.
    // NoFrames without a stretch.
    CoreResult<SilenceReport> truncate_silence(const SilenceSettings& settings);
    // Integrated loudness and sample peak of the first ten minutes of the
    // stretch as a listener hears the tracks' levels (solo, mute, automation,
    // gain, balance; no strips, inserts or master bus). None without a stretch.
    std::optional<dsp::LoudnessReport> measure_loudness() const;
    // Learns the noise spectrum of the first 15 s of the valid selection into
    // noise_profile (no undo entry). Fails without a valid selection or when it
    // is shorter than 1024 frames, leaving the old profile.
    CoreResult<settings::SharedNoiseProfile> capture_noise_profile();
    // Changes the tempo (factor), pitch (semitones) or speed (factor) of the
    // stretch on every track in scope that has clips in it; later clips of
    // those tracks move by the change in length, and the selection covers the
    // new audio. Returns the new length in seconds. NoFrames without a stretch
    // or when no track in scope has clips in it.
    CoreResult<double> apply_time_pitch(TimePitchMode mode, float value);
    // Prints the track's enabled plug-in inserts into its audio: its clips over
    // the stretch (whatever the selection's scope) go through offline
    // instances of the inserts, in chain order, into one new clip of the same
    // length; nothing moves. Clip gain and fades only: no strip, automation,
    // gain, pan or delay compensation. The inserts that were rendered are
    // bypassed in the same undo entry, so the track sounds as it did. InvalidEdit
    // for an unknown track or when no insert could be made; NoFrames without a
    // stretch or without a clip of the track in it.
    CoreResult<void> render_audio_units(std::uint64_t track_id);

  private:
    void restore(UndoSnapshot&& state);

    std::uint64_t identity_;
};

}  // namespace quillet::core
