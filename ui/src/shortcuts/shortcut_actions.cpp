// What each shortcut action does.
//
// Index:
//   [SECTION] Context and frame arithmetic
//   [SECTION] Transport
//   [SECTION] Selection and editing
//   [SECTION] Tracks
//   [SECTION] View, dialogs and files
//   [SECTION] Dispatch
//
// Where an action is exactly what a menu command does (undo, the clipboard,
// files, exports), it runs that command, so both take one path.
#include <algorithm>
#include <cmath>
#include <limits>

#include "quillet/core/edit_points.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/edit_state.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/shortcuts/shortcut_action.hpp"
#include "quillet/ui/shortcuts/shortcut_texts.hpp"
#include "quillet/ui/text/time_text.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

using A = ShortcutAction;
// The largest frame number. Seek and shuttle arithmetic clamps to it so that an unsigned sum never
// wraps round to a small frame.
constexpr std::uint64_t kMaxFrame = std::numeric_limits<std::uint64_t>::max();

// Posts text through set_status_message. Every status report in this file passes false as the
// third argument.
void status(App& app, std::string_view text) {
    set_status_message(app, text, false);
}

// Runs the menu command of this kind with a zero second field, so a shortcut and its menu item
// both go through run_command.
void command(App& app, gui::Gui& gui, CommandKind kind) {
    run_command(app, gui, Command{kind, 0});
}

// Returns a + b, or kMaxFrame when the sum would overflow. The test is written as a > kMaxFrame -
// b because that subtraction cannot underflow, while a + b could wrap. For a = kMaxFrame - 1 and b
// = 2 it returns kMaxFrame.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > kMaxFrame - b ? kMaxFrame : a + b;
}

// [SECTION] Transport -----------------------------------------------------------

void seek(App& app, std::uint64_t frame) {
    seek_engine(app, frame);
}

// Playback starts at the valid selection's start when there is one. Otherwise
// playback_start_position chooses from the tracks and the selected clip, and frame 0 is used if it
// yields nothing. The play range is refreshed, the playhead moved and publish_snapshot called, all
// before start_playback.
void play_from_selection(App& app) {
    const auto selection = action_context(app).valid_selection;
    const auto start =
        playback_start_position(selection ? std::optional(selection->start) : std::nullopt,
                                app.project.tracks, app.timeline_view.selected_clip);
    app.project.update_play_range();
    seek(app, start.value_or(0));
    publish_snapshot(app);
    start_playback(app);
}

// Recording takes precedence: while recording, only the recording stops. Otherwise playback stops
// if an engine exists. With no engine the action does nothing.
void stop(App& app) {
    if (app.audio.recording) {
        stop_recording(app);
    } else if (app.audio.engine) {
        stop_playback(app);
    }
}

// While the engine plays, this jumps two seconds ahead, that is 2 × rate frames with saturation.
// At 48000 Hz, playhead 100000 goes to 196000. With no engine, or with a stopped one, it starts
// playback instead.
void shuttle_forward(App& app, const ActionContext& c) {
    if (app.audio.engine && read_engine(app).playing) {
        seek(app, saturating_add(c.playhead, 2ull * c.rate));
        return;
    }
    // From where Play starts: from a playhead past the selection or the
    // project's end, playback would end before a frame was heard.
    play_from_playhead(app);
}

// Seeks to the nearest edit point after or before the playhead, as forward says, with the search
// given the track in scope. When there is no such point the playhead stays where it is.
void jump_to_clip_edge(App& app, const ActionContext& c, bool forward) {
    const auto& tracks = app.project.tracks;
    const auto edge = forward ? core::next_edit_point(tracks, c.playhead, c.track_in_scope)
                              : core::prev_edit_point(tracks, c.playhead, c.track_in_scope);
    if (edge)
        seek(app, *edge);
}

// Works like jump_to_clip_edge but over the project's markers. With no marker in that direction,
// nothing moves.
void jump_to_marker(App& app, const ActionContext& c, bool forward) {
    const auto& markers = app.project.markers;
    const auto marker = forward ? core::next_marker_after(markers, c.playhead)
                                : core::prev_marker_before(markers, c.playhead);
    if (marker)
        seek(app, *marker);
}

// Does nothing without a valid selection. Unlike ToggleLoop, which only flips the switch, this
// sets the loop range to the selection and always turns looping on.
void loop_selection(App& app, const ActionContext& c) {
    if (!c.valid_selection)
        return;
    app.project.loop_range = c.valid_selection->range();
    app.project.loop_enabled = true;
    app.project.mark_changed();
    status(app, texts::kLoopEnabledForSelection(app.language));
}

// [SECTION] Selection and editing -----------------------------------------------

void mark_in(App& app, const ActionContext& c) {
    // An existing selection keeps its end and takes the playhead as its start only while the
    // playhead lies before that end. Otherwise a zero-length selection at the playhead, on the
    // selected track, replaces it. For selection 1000–5000 and playhead 6000 the result is
    // 6000–6000.
    auto& selection = app.project.selection;
    if (selection && selection->end > c.playhead) {
        selection->start = c.playhead;
    } else {
        selection = core::Selection{app.timeline_view.selected_track, c.playhead, c.playhead};
    }
    status(app, texts::kSetMarkIn.format(app.language, format_mm_ss(c.playhead, c.rate)));
}

void mark_out(App& app, const ActionContext& c) {
    // The end moves to the playhead only when the playhead lies after the start. Otherwise the
    // selection becomes frame 0 to the playhead. For selection 8000–9000 and playhead 4000 the
    // result is 0–4000.
    auto& selection = app.project.selection;
    if (selection && selection->start < c.playhead) {
        selection->end = c.playhead;
    } else {
        selection = core::Selection{app.timeline_view.selected_track, 0, c.playhead};
    }
    // Both branches leave end at or after start, so the unsigned subtraction cannot wrap. c.rate
    // is at least 1, so the division is defined. A selection of 0–96000 at 48000 Hz reports 2
    // seconds.
    const double seconds = static_cast<double>(selection->end - selection->start) / c.rate;
    status(app, texts::kSelectedRange.format(app.language, format_mm_ss(selection->start, c.rate),
                                             format_mm_ss(selection->end, c.rate), seconds));
}

void select_clip_at_playhead(App& app, const ActionContext& c) {
    const auto& tracks = app.project.tracks;
    // Looks first on the track in scope, passing whether one exists and its id (or 0). It falls
    // back to a search over all tracks when that finds no clip.
    auto info = clip_info_at_on_track(tracks, c.playhead, c.track_in_scope.has_value(),
                                      c.track_in_scope.value_or(0));
    if (!info)
        info = clip_info_at(std::nullopt, tracks, c.playhead);
    if (!info)
        return;
    app.timeline_view.selected_clip = ClipRef{info->track_id, info->clip_id};
    // min and max order the clip's ends, so the selection's start never exceeds its end.
    app.project.selection = core::Selection{info->track_id, std::min(info->start, info->end),
                                            std::max(info->start, info->end)};
    status(app, texts::kSelectedClip.format(app.language, info->name));
}

void trim_start(App& app, const ActionContext& c, bool ripple) {
    // An empty result means no trim happened. In that case no status is shown and the playhead
    // stays put.
    const auto position =
        app.project.trim_clip_start_at(c.playhead, app.timeline_view.selected_track, ripple);
    if (!position)
        return;
    if (ripple) {
        // Only a ripple trim moves the playhead, to the position trim_clip_start_at returned.
        seek(app, *position);
        status(app, texts::kRippleTrimmedStart(app.language));
    } else {
        status(app, texts::kTrimmedStart(app.language));
    }
}

void trim_end(App& app, const ActionContext& c, bool ripple) {
    // Unlike trim_start, this never moves the playhead. Only the success of trim_clip_end_at
    // decides whether a status is shown.
    if (!app.project.trim_clip_end_at(c.playhead, app.timeline_view.selected_track, ripple))
        return;
    status(app, ripple ? texts::kRippleTrimmedEnd(app.language) : texts::kTrimmedEnd(app.language));
}

void nudge_clip(App& app, const ActionContext& c, std::int64_t milliseconds) {
    const auto clip = find_clip_at(app.timeline_view.selected_clip, app, c.playhead);
    if (!clip)
        return;
    // Milliseconds become a signed frame delta: +100 ms at 44100 Hz is 4410 frames, and −500 ms at
    // 48000 Hz is −24000.
    const std::int64_t delta = frames_of_milliseconds(milliseconds, c.rate);
    if (app.project.nudge_clip(clip->track_id, clip->clip_id, delta))
        status(app, texts::kNudgedClip.format(app.language, milliseconds));
}

void delete_selection(App& app, const ActionContext& c, bool ripple) {
    // A valid selection takes precedence over a selected clip. The range is deleted, closing the
    // gap when ripple is set, and the clip is left alone.
    if (c.valid_selection) {
        app.project.delete_range(*c.valid_selection, ripple);
        status(app, ripple ? texts::kRippleDeletedSelection(app.language)
                           : texts::kDeletedSelection(app.language));
        return;
    }
    const auto clip = app.timeline_view.selected_clip;
    if (clip && app.project.remove_clip(clip->track_id, clip->clip_id)) {
        // Cleared only after a successful removal, so the view does not keep naming a clip that is
        // gone.
        app.timeline_view.selected_clip.reset();
        status(app, texts::kDeletedClip(app.language));
    }
}

// [SECTION] Tracks --------------------------------------------------------------

// The track the track actions work on; null without tracks.
core::Track* active_track(App& app) {
    const auto index = selected_track_index(app);
    return index ? &app.project.tracks.edit(*index) : nullptr;
}

// Moves the selected track by delta positions, starting from the selected index, or from 0 when
// none is selected. The result is clamped to the first and last track. With three tracks at index
// 2, delta +1 still gives index 2.
void select_adjacent_track(App& app, std::int32_t delta) {
    const auto& tracks = app.project.tracks;
    if (tracks.empty())
        return;
    const auto last = static_cast<std::int64_t>(tracks.size()) - 1;
    // The sum is signed 64-bit, so index 0 with delta −1 gives −1 before clamping instead of
    // wrapping as an unsigned size would.
    const auto index = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(selected_track_index(app).value_or(0)) + delta, 0, last);
    app.timeline_view.selected_track = tracks[static_cast<std::size_t>(index)].id;
}

// Flips one of the track's switches the mix hears, and reports it.
void toggle_track_flag(App& app, bool core::Track::*flag, const LocalizedText& on,
                       const LocalizedText& off) {
    core::Track* track = active_track(app);
    if (track == nullptr)
        return;
    // The member pointer picks which bool is flipped; the dispatch below passes muted, solo or
    // armed.
    track->*flag = !(track->*flag);
    const bool now = track->*flag;
    const std::string name = track->name;
    app.project.mark_changed();
    status(app, texts::kTrackState.format(app.language, name, (now ? on : off)(app.language)));
}

void cycle_track_view(App& app) {
    core::Track* track = active_track(app);
    if (track == nullptr)
        return;
    // Starts as the waveform text, so the Split case, which returns to Waveform, needs no
    // assignment of its own. The order is Waveform, Spectrogram, Split, then back.
    const LocalizedText* name = &texts::kViewWaveform;
    switch (track->view_mode) {
        case core::ViewMode::Waveform:
            track->view_mode = core::ViewMode::Spectrogram;
            name = &texts::kViewSpectrogram;
            break;
        case core::ViewMode::Spectrogram:
            track->view_mode = core::ViewMode::Split;
            name = &texts::kViewSplit;
            break;
        case core::ViewMode::Split:
            track->view_mode = core::ViewMode::Waveform;
            break;
    }
    status(app, texts::kTrackViewMode.format(app.language, (*name)(app.language)));
}

void toggle_mono_monitor(App& app) {
    // Mono monitoring is master-bus state the undo history holds: every switch
    // of it is an entry of its own, or an Undo would flip it silently.
    app.project.push_undo();
    bool& mono = app.project.master_fx.mono_monitor;
    mono = !mono;
    app.project.mark_changed();
    status(app,
           mono ? texts::kMonoCheckEnabled(app.language) : texts::kMonoCheckDisabled(app.language));
}

// The name and the status both use the track count after adding: with two tracks, the new one is
// named Audio 3. The id add_track returns becomes the selected track.
void new_track(App& app) {
    const std::size_t number = app.project.tracks.size() + 1;
    app.timeline_view.selected_track = add_track(app, fmt::format("Audio {}", number));
    status(app, texts::kCreatedTrack.format(app.language, number));
}

// [SECTION] View, dialogs and files ---------------------------------------------

void toggle_auto_scroll(App& app) {
    // Auto-scroll and smart snap live in the timeline view, so toggling them marks no project
    // change and pushes no undo entry.
    bool& on = app.timeline_view.auto_scroll;
    on = !on;
    status(app,
           on ? texts::kAutoScrollEnabled(app.language) : texts::kAutoScrollDisabled(app.language));
}

void toggle_smart_snap(App& app) {
    bool& on = app.timeline_view.magnetic_snap;
    on = !on;
    status(app,
           on ? texts::kSmartSnapEnabled(app.language) : texts::kSmartSnapDisabled(app.language));
}

// Zooms to the valid selection's span, or fits the whole project when there is none.
void zoom_to_selection_or_fit(App& app, const ActionContext& c) {
    if (c.valid_selection) {
        zoom_to_selection(app.timeline_view, c.valid_selection->start, c.valid_selection->end,
                          c.rate);
    } else {
        zoom_to_fit(app.timeline_view, app.project);
    }
}

// The track in scope's browser while its tab shows; the master bus's otherwise.
void open_audio_units(App& app, const ActionContext& c) {
    // The inspector is always shown. In the track branch, the track in scope also becomes the
    // selected track. In the master branch, the view switches to the master tab first.
    app.inspector_shown = true;
    if (c.track_in_scope && !app.master_tab) {
        app.timeline_view.selected_track = *c.track_in_scope;
        open_au_browser(app, *c.track_in_scope);
        return;
    }
    app.master_tab = true;
    open_au_browser(app, std::nullopt);
}

}  // namespace

// [SECTION] Context and frame arithmetic ----------------------------------------

ActionContext action_context(const App& app) {
    // Gathers the values the actions read. The rate is clamped to at least 1, so dividing by it is
    // always defined. The track in scope is the selected track if it still exists, else the first
    // track, and it is empty when there are no tracks. valid_selection is set only when the
    // selection passes valid().
    ActionContext c;
    c.rate = std::max<std::uint32_t>(app.project.sample_rate, 1);
    c.playhead = playhead_frame(app);
    const auto& tracks = app.project.tracks;
    if (!tracks.empty()) {
        c.track_in_scope = tracks.front().id;
        if (const auto id = app.timeline_view.selected_track; id && tracks.find(*id) != nullptr)
            c.track_in_scope = *id;
    }
    if (app.project.selection && app.project.selection->valid())
        c.valid_selection = app.project.selection;
    return c;
}

// Moves the playhead by seconds, rounded to whole frames, and clamps the result to 0..kMaxFrame.
// Positive infinity gives kMaxFrame, negative infinity gives 0, and NaN returns the playhead
// unchanged. At 44100 Hz, 0.05 s is 2205 frames. At 48000 Hz, −5 s from playhead 100000 is −240000
// frames, which passes the start, so the result is 0.
std::uint64_t seek_target(std::uint64_t playhead, double seconds, std::uint32_t rate) {
    const double delta =
        std::round(seconds * static_cast<double>(std::max<std::uint32_t>(rate, 1)));
    if (!std::isfinite(delta))
        return delta > 0 ? kMaxFrame : (std::isnan(delta) ? playhead : 0);
    if (delta < 0) {
        const double back = -delta;
        // When back reaches or passes the playhead, the step would cross frame 0, so the result
        // floors at 0 instead of underflowing.
        return back >= static_cast<double>(playhead) ? 0
                                                     : playhead - static_cast<std::uint64_t>(back);
    }
    if (delta >= static_cast<double>(kMaxFrame - playhead))
        return kMaxFrame;
    return playhead + static_cast<std::uint64_t>(delta);
}

// Converts a signed millisecond count to frames, rounding to nearest, with the rate clamped to at
// least 1. 500 ms at 48000 Hz gives 24000, and −100 ms at 44100 Hz gives −4410.
std::int64_t frames_of_milliseconds(std::int64_t milliseconds, std::uint32_t rate) {
    return std::llround(static_cast<double>(milliseconds) / 1000.0 *
                        static_cast<double>(std::max<std::uint32_t>(rate, 1)));
}

// [SECTION] Dispatch ------------------------------------------------------------

void run_shortcut_action(App& app, gui::Gui& gui, const ShortcutAction& a) {
    // Taken once before the action runs, so each case reads the playhead, rate, selection and
    // track in scope as they stood when the key arrived.
    const ActionContext c = action_context(app);
    switch (a.kind) {
        case A::TogglePlay:
            toggle_playback(app);
            break;
        case A::PlayFromSelection:
            play_from_selection(app);
            break;
        case A::ShuttleBack:
            // Shuttles back two seconds, flooring at 0. At 48000 Hz, playhead 100000 goes to 4000
            // and playhead 50000 goes to 0.
            seek(app, c.playhead > 2ull * c.rate ? c.playhead - 2ull * c.rate : 0);
            break;
        case A::Stop:
            stop(app);
            break;
        case A::ShuttleForward:
            shuttle_forward(app, c);
            break;
        case A::ToggleRecord:
            toggle_recording(app);
            break;
        case A::GoToStart:
            seek(app, 0);
            break;
        case A::GoToEnd:
            seek(app, core::tracks_end_frame(app.project.tracks));
            break;
        case A::SeekBy:
            seek(app, seek_target(c.playhead, a.seconds, c.rate));
            break;
        case A::JumpToClipEdge:
            jump_to_clip_edge(app, c, a.flag);
            break;
        case A::JumpToMarker:
            jump_to_marker(app, c, a.flag);
            break;
        case A::ToggleLoop:
            // Flips looping only; loop_range keeps whatever it held.
            app.project.loop_enabled = !app.project.loop_enabled;
            app.project.mark_changed();
            break;
        case A::LoopSelection:
            loop_selection(app, c);
            break;

        case A::SplitAtPlayhead:
            command(app, gui, CommandKind::SplitAtPlayhead);
            break;
        case A::TrimStart:
            trim_start(app, c, a.flag);
            break;
        case A::TrimEnd:
            trim_end(app, c, a.flag);
            break;
        case A::MarkIn:
            mark_in(app, c);
            break;
        case A::MarkOut:
            mark_out(app, c);
            break;
        case A::SelectClipAtPlayhead:
            select_clip_at_playhead(app, c);
            break;
        case A::QuickFadeIn:
            command(app, gui, CommandKind::QuickFadeIn);
            break;
        case A::QuickFadeOut:
            command(app, gui, CommandKind::QuickFadeOut);
            break;
        case A::SilenceSelection:
            command(app, gui, CommandKind::SilenceSelection);
            break;
        case A::NudgeClip:
            nudge_clip(app, c, a.milliseconds);
            break;
        case A::AddMarker:
            command(app, gui, CommandKind::AddMarker);
            break;
        case A::DeleteSelection:
            delete_selection(app, c, a.flag);
            break;
        case A::Copy:
            command(app, gui, CommandKind::Copy);
            break;
        case A::Cut:
            command(app, gui, CommandKind::Cut);
            break;
        case A::Paste:
            command(app, gui, CommandKind::PasteAtPlayhead);
            break;
        case A::DuplicateClip:
            command(app, gui, CommandKind::DuplicateClip);
            break;
        case A::SelectAll:
            command(app, gui, CommandKind::SelectAll);
            break;
        case A::ClearSelection:
            // Clears the range selection directly, with no status message; the clip selection is
            // left as it was.
            app.project.selection.reset();
            break;
        case A::Undo:
            command(app, gui, CommandKind::Undo);
            break;
        case A::Redo:
            command(app, gui, CommandKind::Redo);
            break;

        case A::SelectAdjacentTrack:
            select_adjacent_track(app, a.delta);
            break;
        case A::ToggleMute:
            toggle_track_flag(app, &core::Track::muted, texts::kMuted, texts::kUnmuted);
            break;
        case A::ToggleSolo:
            toggle_track_flag(app, &core::Track::solo, texts::kSoloOn, texts::kSoloOff);
            break;
        case A::ToggleArm:
            toggle_track_flag(app, &core::Track::armed, texts::kRecordArmed,
                              texts::kRecordDisarmed);
            break;
        case A::CycleTrackView:
            cycle_track_view(app);
            break;
        case A::ToggleVolumeAutomation:
            command(app, gui, CommandKind::ToggleVolumeAutomation);
            break;
        case A::ToggleMonoMonitor:
            toggle_mono_monitor(app);
            break;
        case A::NewTrack:
            new_track(app);
            break;

        case A::ToggleAutoScroll:
            toggle_auto_scroll(app);
            break;
        case A::ToggleSmartSnap:
            toggle_smart_snap(app);
            break;
        case A::SetTool:
            app.timeline_view.tool = a.tool;
            break;
        case A::ToggleInspector:
            app.inspector_shown = !app.inspector_shown;
            break;
        case A::ShowInspectorTab:
            app.inspector_shown = true;
            // Tab 1 shows the master tab; any other value shows the track tab.
            app.master_tab = a.tab == 1;
            break;
        case A::ZoomToSelection:
            zoom_to_selection_or_fit(app, c);
            break;
        case A::ZoomIn:
            zoom_about_centre(app.timeline_view, kKeyZoomIn);
            break;
        case A::ZoomOut:
            zoom_about_centre(app.timeline_view, kKeyZoomOut);
            break;
        case A::ZoomFitAll:
            zoom_to_fit(app.timeline_view, app.project);
            break;

        case A::OpenAudioUnits:
            open_audio_units(app, c);
            break;
        case A::OpenAudioDevices:
            command(app, gui, CommandKind::OpenAudioDevices);
            break;
        case A::NewProject:
            command(app, gui, CommandKind::NewProject);
            break;
        case A::OpenProject:
            command(app, gui, CommandKind::OpenProject);
            break;
        case A::ImportAudio:
            command(app, gui, CommandKind::ImportAudio);
            break;
        case A::SaveProject:
            command(app, gui, a.flag ? CommandKind::SaveProjectAs : CommandKind::SaveProject);
            break;
        case A::ExportWav24:
            command(app, gui, CommandKind::ExportMixWav24);
            break;
        case A::ExportM4a:
            command(app, gui, CommandKind::ExportMixM4a);
            break;
    }
}

}  // namespace quillet::ui
