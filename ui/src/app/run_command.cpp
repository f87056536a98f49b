// The command dispatcher: every menu item and title-bar button reaches the
// application as a `Command`, run here on the interface thread.
//
// Index:
//   [SECTION] Application and preferences
//   [SECTION] File
//   [SECTION] Edit
//   [SECTION] Effect and Generate
//   [SECTION] View
//   [SECTION] Audio
//   [SECTION] Dispatch
//
// Commands that find nothing to do (an invalid selection, no selected clip, an
// empty undo stack, a device index past the list) end without a status text
// and without a change. Work that starts a job returns at once; its result
// arrives later through the background channel.
#include <fmt/format.h>

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/edit_state.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/app/generators.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/app/noise_profile_capture.hpp"
#include "quillet/ui/app/offline_effects.hpp"
#include "quillet/ui/app/output_device.hpp"
#include "quillet/ui/app/plugin_scan.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

using core::ExportFormat;

// Export presets: the container, the sample format, and a third field that is 256 only for M4a.
// FLAC and M4a reuse the 24-bit sample format.
constexpr ExportFormat kWav24{ExportFormat::kWav, ExportFormat::kWav24, 0};
constexpr ExportFormat kWav16{ExportFormat::kWav, ExportFormat::kWav16, 0};
constexpr ExportFormat kWav32f{ExportFormat::kWav, ExportFormat::kWavFloat, 0};
constexpr ExportFormat kFlac{ExportFormat::kFlac, ExportFormat::kWav24, 0};
constexpr ExportFormat kM4a{ExportFormat::kM4a, ExportFormat::kWav24, 256};

// The selection only when it exists and reports valid(); callers read nullopt as nothing to do.
std::optional<core::Selection> valid_selection(const App& app) {
    if (app.project.selection && app.project.selection->valid())
        return app.project.selection;
    return std::nullopt;
}

// The scope passed to split, trim and quick fade; it may name no track.
core::TrackScope selected_track(const App& app) {
    return app.timeline_view.selected_track;
}

// Shorthand for a status text that is not an error (the false flag).
void status(App& app, std::string_view text) {
    set_status_message(app, text, false);
}

// [SECTION] Application and preferences -----------------------------------------

void set_keymap(App& app, std::uint64_t argument) {
    // Audacity must be the highest preset: any larger argument is dropped before the cast, so the
    // cast never yields an undefined enumerator.
    if (argument > static_cast<std::uint64_t>(KeymapPreset::Audacity))
        return;
    app.keymap = static_cast<KeymapPreset>(argument);
    // The preset is saved at once, then confirmed in the status line.
    write_keymap_file(app.keymap);
    status(app, keymap_switched_text(app.language, keymap_display_name(app.keymap)));
}

// [SECTION] File ----------------------------------------------------------------

void new_audio_track(App& app) {
    // Numbered from the track count before adding: with 2 tracks the new one is "Audio 3". After
    // deletions, names can repeat. The new track becomes selected.
    const std::uint64_t id = add_track(app, fmt::format("Audio {}", app.project.tracks.size() + 1));
    app.timeline_view.selected_track = id;
}

// [SECTION] Edit ----------------------------------------------------------------

void cut_or_copy(App& app, bool cut) {
    auto clipboard = cut ? app.project.cut_selection() : app.project.copy_selection();
    // An empty result leaves the previous clipboard untouched.
    if (!clipboard)
        return;
    app.clipboard = std::move(*clipboard);
    status(app, cut ? texts::kCutSelection(app.language) : texts::kCopiedSelection(app.language));
}

void paste_at_playhead(App& app, std::uint64_t playhead) {
    // Pastes from the selected track's index, or track 0 when none is selected.
    const std::size_t base = selected_track_index(app).value_or(0);
    if (app.project.paste_clips(playhead, base, app.clipboard.entries))
        status(app, texts::kPastedAtPlayhead(app.language));
}

void duplicate_clip(App& app) {
    const auto clip = app.timeline_view.selected_clip;
    // Needs a selected clip; the status text shows only when duplication succeeds.
    if (clip && app.project.duplicate_clip(clip->track_id, clip->clip_id))
        status(app, texts::kDuplicatedClip(app.language));
}

void delete_selection(App& app) {
    // A valid range goes before a selected clip: the range is deleted without closing the gap
    // (false), and the clip selection is kept.
    if (const auto selection = valid_selection(app)) {
        app.project.delete_range(*selection, false);
        return;
    }
    const auto clip = app.timeline_view.selected_clip;
    if (clip && app.project.remove_clip(clip->track_id, clip->clip_id))
        app.timeline_view.selected_clip.reset();
}

void select_all(App& app) {
    // Selects frame 0 to the end of the last content on all tracks (no track given). An empty
    // project, with end 0, leaves the selection as it was.
    const std::uint64_t end = core::tracks_end_frame(app.project.tracks);
    if (end != 0)
        app.project.selection = core::Selection{std::nullopt, 0, end};
}

void quick_fade(App& app, std::uint64_t playhead, bool fade_in) {
    // Returns the fade length in seconds for the status text; nullopt means no fade was made.
    const auto seconds = app.project.quick_fade(playhead, selected_track(app), fade_in);
    if (!seconds)
        return;
    status(app, fade_in ? texts::kFadeInStatus.format(app.language, *seconds)
                        : texts::kFadeOutStatus.format(app.language, *seconds));
}

// A pointer to a bool member lets one helper flip any project flag. It marks the project changed
// but pushes no undo, unlike ToggleMonoMonitor.
void toggle_project_flag(App& app, bool core::Project::*flag) {
    app.project.*flag = !(app.project.*flag);
    app.project.mark_changed();
}

// [SECTION] Effect and Generate -------------------------------------------------

// The browser targets the master bus when its tab shows or there is no track;
// otherwise the selected track, else the first, which becomes selected.
void open_audio_units(App& app) {
    // The inspector is shown in every branch, before the target is chosen.
    app.inspector_shown = true;
    if (app.master_tab) {
        open_au_browser(app, std::nullopt);
        return;
    }
    if (const auto track = app.timeline_view.selected_track) {
        open_au_browser(app, *track);
        return;
    }
    if (app.project.tracks.empty()) {
        // The master tab is switched on so the inspector shows the bus the browser targets.
        app.master_tab = true;
        open_au_browser(app, std::nullopt);
        return;
    }
    const std::uint64_t first = app.project.tracks.front().id;
    app.timeline_view.selected_track = first;
    open_au_browser(app, first);
}

void silence_selection(App& app) {
    // Without a range the effect would silence the whole project.
    if (!valid_selection(app)) {
        // Shown as an error (true), unlike the usual status texts.
        set_status_message(app, texts::kSelectRangeForSilence(app.language), true);
        return;
    }
    apply_offline_effect(app, Effect{Effect::Silence{}}, "Silence");
}

void reduce_noise(App& app) {
    // Needs a captured noise profile; without one the command does nothing.
    if (!app.project.noise_profile)
        return;
    settings::NoiseReductionConfig config;  // disabled, 12 dB, sensitivity 2, 2 bins
    // The selected track's own noise reduction settings replace the defaults. A selected id that
    // is no longer found keeps the defaults.
    if (const auto id = app.timeline_view.selected_track) {
        if (const core::Track* track = app.project.tracks.find(*id))
            config = track->fx.noise_reduction;
    }
    apply_offline_effect(app, Effect{Effect::NoiseReduction{*app.project.noise_profile, config}},
                         "Noise Reduction");
}

void open_time_pitch(App& app, core::TimePitchMode mode) {
    // Only the dialog opens; the chosen mode decides which of tempo, pitch or speed it changes.
    TimePitchModal modal;
    modal.mode = mode;
    app.pending_modal = modal;
}

// [SECTION] View ----------------------------------------------------------------

void zoom_to_selection_or_fit(App& app) {
    if (const auto selection = valid_selection(app)) {
        // The selection is in frames; the sample rate converts it for the view.
        zoom_to_selection(app.timeline_view, selection->start, selection->end,
                          app.project.sample_rate);
    } else {
        zoom_to_fit(app.timeline_view, app.project);
    }
}

// [SECTION] Audio ---------------------------------------------------------------

void open_audio_devices(App& app) {
    // The lists are refreshed before the modal copies them, so the dialog shows the current
    // devices.
    refresh_audio_devices(app);
    app.pending_modal = AudioDevicesModal{app.output_devices, app.input_devices};
}

void play_test_sound(App& app) {
    play_test_chime(app);
    // The status names the chosen output, or the localised default-device text when none is set.
    const std::string device =
        app.audio.output_device_name.value_or(std::string(texts::kDefaultDevice(app.language)));
    status(app, texts::kPlayingTestChime.format(app.language, device));
}

void refresh_devices(App& app) {
    refresh_audio_devices(app);
    // Reports the output and input counts found by the refresh.
    status(app,
           texts::kRefreshedDevices.format(app.language, kAudioSystemName,
                                           app.output_devices.size(), app.input_devices.size()));
}

void select_output(App& app, std::uint64_t index) {
    // The index comes from the command argument; one past the list is ignored.
    if (index >= app.output_devices.size())
        return;
    select_output_device(app, app.output_devices[index].name);
}

void select_input(App& app, std::uint64_t index) {
    if (index >= app.input_devices.size())
        return;
    // The input choice is only set on the record; no file is written here.
    app.audio.input_device_name = app.input_devices[index].name;
    status(app, texts::kInputChosen.format(app.language, app.input_devices[index].name));
}

}  // namespace

// [SECTION] Dispatch ------------------------------------------------------------

std::optional<std::size_t> selected_track_index(const App& app) {
    // Index of the selected track. It falls back to 0 when no track is selected or the id is no
    // longer found, and is nullopt only when there are no tracks.
    const auto& tracks = app.project.tracks;
    if (tracks.empty())
        return std::nullopt;
    if (const auto id = app.timeline_view.selected_track) {
        if (const auto index = tracks.index_of(*id))
            return index;
    }
    return 0;
}

void run_command(App& app, gui::Gui& gui, const Command& command) {
    // Playhead and language are read once, before any case runs, so every case sees the values
    // from when the command arrived.
    const std::uint64_t playhead = playhead_frame(app);
    const Language l = app.language;
    switch (command.kind) {
        case CommandKind::OpenAudioDevices:
            open_audio_devices(app);
            break;
        case CommandKind::ToggleShortcutSheet:
            toggle_shortcut_sheet(app);
            break;
        case CommandKind::OpenQuickSetup:
            open_quick_setup(app, gui);
            break;
        case CommandKind::StartQuickTour:
            start_quick_tour(app);
            break;
        case CommandKind::CheckForUpdates:
            // The dialog opens before the check starts; manual=true makes a failure show in the
            // status line.
            app.pending_modal = SoftwareUpdateModal{};
            start_update_check(app, true);
            break;
        case CommandKind::SetLanguage:
            // The argument is bounds-checked against the language list before the cast.
            if (command.argument < kAllLanguages.size())
                switch_language(app, gui, static_cast<Language>(command.argument));
            break;
        case CommandKind::SetKeymap:
            set_keymap(app, command.argument);
            break;

        case CommandKind::NewProject:
            // New and Open act through request_close with their reason rather than replacing the
            // project here.
            request_close(app, CloseReason::NewProject);
            break;
        case CommandKind::NewAudioTrack:
            new_audio_track(app);
            break;
        case CommandKind::OpenProject:
            request_close(app, CloseReason::OpenProject);
            break;
        case CommandKind::ImportAudio:
            import_audio_dialog(app);
            break;
        case CommandKind::LoadDemoSession:
            load_demo_session(app);
            break;
        case CommandKind::SaveProject:
            save_project(app, false);
            break;
        case CommandKind::SaveProjectAs:
            save_project(app, true);
            break;
        case CommandKind::ExportMixWav24:
            export_mixdown(app, kWav24, false);
            break;
        case CommandKind::ExportMixM4a:
            export_mixdown(app, kM4a, false);
            break;
        case CommandKind::ExportMixWav16:
            export_mixdown(app, kWav16, false);
            break;
        case CommandKind::ExportMixWav32f:
            export_mixdown(app, kWav32f, false);
            break;
        case CommandKind::ExportMixFlac:
            export_mixdown(app, kFlac, false);
            break;
        case CommandKind::ExportSelWav24:
            export_mixdown(app, kWav24, true);
            break;
        case CommandKind::ExportSelFlac:
            export_mixdown(app, kFlac, true);
            break;
        case CommandKind::ExportSelM4a:
            export_mixdown(app, kM4a, true);
            break;
        case CommandKind::ExportStemsWav24:
            export_stems(app, kWav24);
            break;
        case CommandKind::ExportStemsFlac:
            export_stems(app, kFlac);
            break;
        case CommandKind::ExportStemsM4a:
            export_stems(app, kM4a);
            break;
        case CommandKind::ExportByMarkers:
            app.pending_modal = ExportByMarkersModal{};
            break;

        case CommandKind::Undo:
            // Gestures in progress are ended before the undo stack moves.
            end_gestures_for_undo(app);
            if (app.project.undo())
                status(app, texts::kUndo(l));
            break;
        case CommandKind::Redo:
            end_gestures_for_undo(app);
            if (app.project.redo())
                status(app, texts::kRedo(l));
            break;
        case CommandKind::Cut:
            cut_or_copy(app, true);
            break;
        case CommandKind::Copy:
            cut_or_copy(app, false);
            break;
        case CommandKind::PasteAtPlayhead:
            paste_at_playhead(app, playhead);
            break;
        case CommandKind::DuplicateClip:
            duplicate_clip(app);
            break;
        case CommandKind::DeleteSelection:
            delete_selection(app);
            break;
        case CommandKind::RippleDelete:
            // Deletes the range and closes the gap (true); without a valid range nothing happens.
            if (const auto selection = valid_selection(app))
                app.project.delete_range(*selection, true);
            break;
        case CommandKind::SelectAll:
            select_all(app);
            break;
        case CommandKind::SplitAtPlayhead:
            if (app.project.split_at(playhead, selected_track(app)))
                status(app, texts::kSplitClip(l));
            break;
        case CommandKind::TrimStartToPlayhead:
            if (app.project.trim_clip_start_at(playhead, selected_track(app), false))
                status(app, texts::kTrimmedStart(l));
            break;
        case CommandKind::TrimEndToPlayhead:
            if (app.project.trim_clip_end_at(playhead, selected_track(app), false))
                status(app, texts::kTrimmedEnd(l));
            break;
        case CommandKind::QuickFadeIn:
            quick_fade(app, playhead, true);
            break;
        case CommandKind::QuickFadeOut:
            quick_fade(app, playhead, false);
            break;
        case CommandKind::AddMarker:
            add_marker_at_playhead(app);
            break;
        case CommandKind::ToggleVolumeAutomation:
            toggle_volume_automation(app);
            break;
        case CommandKind::ToggleAutoCrossfade:
            toggle_project_flag(app, &core::Project::auto_crossfade);
            break;
        case CommandKind::ToggleZeroCrossingSnap:
            toggle_project_flag(app, &core::Project::snap_zero_crossing);
            break;

        case CommandKind::OpenAudioUnits:
            open_audio_units(app);
            break;
        case CommandKind::ShowMasterBus:
            app.inspector_shown = true;
            app.master_tab = true;
            break;
        case CommandKind::LoudnessNormalize: {
            LoudnessNormalizeModal modal;
            // Loudness is measured once, as the dialog opens.
            modal.measured = app.project.measure_loudness();
            app.pending_modal = modal;
            break;
        }
        case CommandKind::TruncateSilence: {
            TruncateSilenceModal modal;
            // The levels once; every slider change derives its report from them.
            modal.levels = std::make_shared<const core::SilenceLevels>(
                core::SilenceLevels::measure(app.project));
            // The first report comes from the modal's default settings.
            modal.report = modal.levels->report(modal.settings);
            app.pending_modal = modal;
            break;
        }
        case CommandKind::ChangeTempo:
            open_time_pitch(app, core::TimePitchMode::Tempo);
            break;
        case CommandKind::ChangePitch:
            open_time_pitch(app, core::TimePitchMode::Pitch);
            break;
        case CommandKind::ChangeSpeed:
            open_time_pitch(app, core::TimePitchMode::Speed);
            break;
        case CommandKind::Amplify:
            app.pending_modal = AmplifyModal{};
            break;
        case CommandKind::PeakNormalize:
            app.pending_modal = PeakNormalizeModal{};
            break;
        case CommandKind::FadeIn:
            // Both fades use the equal-power curve; the last argument is the effect's name.
            apply_offline_effect(app, Effect{Effect::FadeIn{FadeCurve::EqualPower}}, "Fade In");
            break;
        case CommandKind::FadeOut:
            apply_offline_effect(app, Effect{Effect::FadeOut{FadeCurve::EqualPower}}, "Fade Out");
            break;
        case CommandKind::Reverse:
            apply_offline_effect(app, Effect{Effect::Reverse{}}, "Reverse");
            break;
        case CommandKind::SilenceSelection:
            silence_selection(app);
            break;
        case CommandKind::InvertPolarity:
            apply_offline_effect(app, Effect{Effect::Invert{}}, "Invert");
            break;
        case CommandKind::RemoveDcOffset:
            apply_offline_effect(app, Effect{Effect::RemoveDcOffset{}}, "Remove DC Offset");
            break;
        case CommandKind::CaptureNoiseProfile:
            capture_noise_profile(app, l);
            break;
        case CommandKind::ReduceNoise:
            reduce_noise(app);
            break;
        case CommandKind::GenerateTone:
            app.pending_modal = GenerateToneModal{};
            break;
        case CommandKind::GenerateChirp:
            app.pending_modal = GenerateChirpModal{};
            break;
        case CommandKind::GenerateNoise:
            app.pending_modal = GenerateNoiseModal{};
            break;
        case CommandKind::GenerateSilence:
            // Silence is generated at the project's sample rate and inserted at once, with no
            // dialog.
            insert_generated_clip(app, generate_silence(app.project.sample_rate));
            break;

        case CommandKind::ZoomIn:
            // Zooms by a fixed step about the view's centre.
            zoom_about_centre(app.timeline_view, kCommandZoomIn);
            break;
        case CommandKind::ZoomOut:
            zoom_about_centre(app.timeline_view, kCommandZoomOut);
            break;
        case CommandKind::ZoomToSelectionOrFit:
            zoom_to_selection_or_fit(app);
            break;
        case CommandKind::ZoomFitAll:
            zoom_to_fit(app.timeline_view, app.project);
            break;
        case CommandKind::ToggleInspector:
            app.inspector_shown = !app.inspector_shown;
            break;
        case CommandKind::ToggleAutoScroll:
            app.timeline_view.auto_scroll = !app.timeline_view.auto_scroll;
            break;
        case CommandKind::ToggleSmartSnap:
            app.timeline_view.magnetic_snap = !app.timeline_view.magnetic_snap;
            break;
        case CommandKind::ToggleDarkMode:
            toggle_theme(app, gui);
            break;

        case CommandKind::PlayTestSound:
            play_test_sound(app);
            break;
        case CommandKind::RefreshAudioDevices:
            refresh_devices(app);
            break;
        case CommandKind::UseSystemDefaultOutput:
            select_output_device(app, std::nullopt);
            break;
        case CommandKind::SelectOutputDevice:
            select_output(app, command.argument);
            break;
        case CommandKind::SelectInputDevice:
            select_input(app, command.argument);
            break;
        case CommandKind::ToggleMonoMonitor:
            // The one toggle here that pushes undo before flipping, so mono monitoring can be
            // undone.
            app.project.push_undo();
            app.project.master_fx.mono_monitor = !app.project.master_fx.mono_monitor;
            app.project.mark_changed();
            break;
    }
}

}  // namespace quillet::ui
