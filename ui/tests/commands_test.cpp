/*
 * Tests of the command dispatcher run_command and of the edit-state helpers. A table of
 * CommandCase rows gives each command a setup, the status text and error flag it should leave, and
 * whether it should change the project; run sets the status to a "(none)" sentinel and compares
 * the project revision before and after. Further tests check the dialogs commands open with their
 * defaults, how the plugin browser picks its target, selection and clip edits, zoom steps, clip
 * lookups by position, marker and track naming, and which drags Undo and Redo end. Every case
 * builds a fresh AppFixture, so no state carries over between cases.
 */
#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/edit_state.hpp"
#include "quillet/ui/app/modal_host.hpp"

namespace quillet::ui {
namespace {

using ui::testing::add_clip_track;

// What a command did to the record, for the table below.
struct Outcome {
    std::string status;
    bool is_error = false;
    // True when the project's revision moved, which covers any edit, including toggles with no
    // status text.
    bool project_changed = false;
};

Outcome run(testing::AppFixture& f, Command c) {
    // The "(none)" sentinel separates a command that set no status from one that set an empty or
    // unchanged text.
    f.app->status = {"(none)", false};
    const auto revision = f.app->project.revision;
    run_command(*f.app, *f.gui, c);
    return {f.app->status.text, f.app->status.is_error, f.app->project.revision != revision};
}

// A project of two tracks with a 2 s clip each at 48 kHz, the first selected.
void two_tracks(App& app) {
    add_clip_track(app.project, 0, 96000, "Voice");
    add_clip_track(app.project, 0, 96000, "Music");
    // The first track is selected, which the automation and plugin-browser cases rely on.
    app.timeline_view.selected_track = app.project.tracks[0].id;
}

void select_range(App& app, std::uint64_t start, std::uint64_t end) {
    // The first field is left empty. In this file an empty first field is what Select All produces
    // when it spans every track.
    app.project.selection = core::Selection{std::nullopt, start, end};
}

struct CommandCase {
    const char* name;
    // A plain function pointer; the captureless lambdas in the table convert to it.
    void (*setup)(App&);
    Command command;
    // The status text after the command; "(none)" when it set none.
    const char* status;
    bool is_error;
    bool project_changed;
};

// Each row runs in a fresh fixture, in the order given.
const CommandCase kCases[] = {
    // Silence needs a range: without one it would silence the whole project.
    {"Silence without a selection is refused",
     two_tracks,
     {CommandKind::SilenceSelection},
     "Select an audio range before applying Silence.",
     true,
     false},
    {"Silence with a start-equals-end selection is refused",
     [](App& a) {
         two_tracks(a);
         select_range(a, 48000, 48000);
     },
     {CommandKind::SilenceSelection},
     "Select an audio range before applying Silence.",
     true,
     false},
    {"Silence with a selection goes to the effect",
     [](App& a) {
         two_tracks(a);
         select_range(a, 0, 48000);
     },
     {CommandKind::SilenceSelection},
     "Applied 'Silence'.",
     false,
     true},
    {"Undo with nothing to undo", [](App&) {}, {CommandKind::Undo}, "(none)", false, false},
    {"Undo", two_tracks, {CommandKind::Undo}, "Undo", false, true},
    {"Redo with nothing to redo", two_tracks, {CommandKind::Redo}, "(none)", false, false},
    {"Cut without a selection", two_tracks, {CommandKind::Cut}, "(none)", false, false},
    {"Cut",
     [](App& a) {
         two_tracks(a);
         select_range(a, 0, 48000);
     },
     {CommandKind::Cut},
     "Cut selection.",
     false,
     true},
    {"Copy",
     [](App& a) {
         two_tracks(a);
         select_range(a, 0, 48000);
     },
     {CommandKind::Copy},
     "Copied selection.",
     false,
     false},
    {"Paste with an empty clipboard",
     two_tracks,
     {CommandKind::PasteAtPlayhead},
     "(none)",
     false,
     false},
    {"Paste",
     [](App& a) {
         two_tracks(a);
         select_range(a, 0, 48000);
         // The clipboard is filled from the first second of both tracks, so Paste has something to
         // insert.
         a.clipboard = *a.project.copy_selection();
     },
     {CommandKind::PasteAtPlayhead},
     "Pasted at playhead.",
     false,
     true},
    {"Duplicate without a selected clip",
     two_tracks,
     {CommandKind::DuplicateClip},
     "(none)",
     false,
     false},
    {"Duplicate",
     [](App& a) {
         two_tracks(a);
         a.timeline_view.selected_clip =
             ClipRef{a.project.tracks[0].id, a.project.tracks[0].clips[0].id};
     },
     {CommandKind::DuplicateClip},
     "Duplicated clip.",
     false,
     true},
    {"Split where no clip starts inside",
     two_tracks,
     {CommandKind::SplitAtPlayhead},
     "(none)",
     false,
     false},
    {"Quick fade on a clip edge gives the default fade",
     two_tracks,
     {CommandKind::QuickFadeIn},
     "Fade In · 0.25s",
     false,
     true},
    {"Quick fade without a clip", [](App&) {}, {CommandKind::QuickFadeOut}, "(none)", false, false},
    {"Add a marker",
     [](App&) {},
     {CommandKind::AddMarker},
     "Added marker 'M1' at 00:00.000 (double-click flag to rename).",
     false,
     true},
    {"Automation lane without tracks",
     [](App&) {},
     {CommandKind::ToggleVolumeAutomation},
     "(none)",
     false,
     false},
    {"Automation lane of a selected track that is gone",
     [](App& a) {
         two_tracks(a);
         // An id that matches no track makes the command do nothing.
         a.timeline_view.selected_track = 999999;
     },
     {CommandKind::ToggleVolumeAutomation},
     "(none)",
     false,
     false},
    {"Automation lane",
     two_tracks,
     {CommandKind::ToggleVolumeAutomation},
     "Volume Automation enabled for 'Voice' (click to add node, drag to adjust dB).",
     false,
     false},
    {"Auto-crossfade", [](App&) {}, {CommandKind::ToggleAutoCrossfade}, "(none)", false, true},
    {"Mono monitor", [](App&) {}, {CommandKind::ToggleMonoMonitor}, "(none)", false, true},
    {"Capture a noise profile without a selection",
     two_tracks,
     {CommandKind::CaptureNoiseProfile},
     "",
     true,
     false},
    {"Reduce noise without a profile",
     two_tracks,
     {CommandKind::ReduceNoise},
     "(none)",
     false,
     false},
    {"Fade in goes to the effect",
     two_tracks,
     {CommandKind::FadeIn},
     "Applied 'Fade In'.",
     false,
     true},
    {"Keymap",
     [](App&) {},
     {CommandKind::SetKeymap, 2},
     "Switched keymap preset: Logic Pro.",
     false,
     false},
    {"Keymap out of range", [](App&) {}, {CommandKind::SetKeymap, 9}, "(none)", false, false},
    {"Refresh devices",
     [](App&) {},
     {CommandKind::RefreshAudioDevices},
     "Refreshed PulseAudio: 0 Output, 0 Input.",
     false,
     false},
    {"Test sound without an engine",
     [](App&) {},
     {CommandKind::PlayTestSound},
     "Playing L → R test chime on Default…",
     false,
     false},
    {"Output index past the list",
     [](App&) {},
     {CommandKind::SelectOutputDevice, 0},
     "(none)",
     false,
     false},
    {"Input device",
     [](App& a) {
         // Index 1 picks the second device.
         a.input_devices = {{"Mic A", 48000, 1, true, {}}, {"Mic B", 44100, 2, false, {}}};
     },
     {CommandKind::SelectInputDevice, 1},
     "Input → Mic B",
     false,
     false},
    {"Input index equal to the list length",
     [](App& a) {
         // Valid indices run from 0 to size minus one, so an index equal to the length is refused.
         a.input_devices = {{"Mic A", 48000, 1, true, {}}};
     },
     {CommandKind::SelectInputDevice, 1},
     "(none)",
     false,
     false},
    // A project with a file is saved there without a dialog (this one cannot
    // be written; the job's failure arrives later).
    {"Save to the project's file",
     [](App& a) { a.project.path = "/dev/null/Song.quillet"; },
     {CommandKind::SaveProject},
     "Saving 'Song.quillet'...",
     false,
     false},
    {"Generate silence",
     [](App&) {},
     {CommandKind::GenerateSilence},
     "Generated 'Silence' (2.00s)",
     false,
     true},
};

TEST(Commands, WhatRunsWhatIsRefusedAndWhatTheStatusSays) {
    for (const CommandCase& c : kCases) {
        testing::AppFixture f;
        c.setup(*f.app);
        const Outcome o = run(f, c.command);
        // Rows with an empty expected status take the presence-only branch.
        if (std::string_view(c.status).empty()) {
            // A core error's own text: only its presence is checked.
            EXPECT_NE(o.status, "(none)") << c.name;
        } else {
            EXPECT_EQ(o.status, c.status) << c.name;
        }
        EXPECT_EQ(o.is_error, c.is_error) << c.name;
        EXPECT_EQ(o.project_changed, c.project_changed) << c.name;
    }
}

TEST(Commands, OpenTheirDialogsWithDefaults) {
    testing::AppFixture f;
    App& app = *f.app;
    // Runs a command and returns a copy of the modal it left open, for comparison with a
    // value-built modal.
    auto open = [&](CommandKind k) {
        run_command(app, *f.gui, Command{k, 0});
        return app.pending_modal;
    };
    EXPECT_EQ(open(CommandKind::GenerateTone), PendingModal(GenerateToneModal{}));
    EXPECT_EQ(std::get<GenerateToneModal>(*app.pending_modal).frequency_hz, 440.0f);
    EXPECT_EQ(open(CommandKind::GenerateChirp), PendingModal(GenerateChirpModal{}));
    EXPECT_EQ(open(CommandKind::GenerateNoise), PendingModal(GenerateNoiseModal{}));
    EXPECT_EQ(std::get<GenerateNoiseModal>(*app.pending_modal).amplitude, 0.15f);
    // Amplify and PeakNormalize open with the first field set as shown, not left at its default.
    EXPECT_EQ(open(CommandKind::Amplify), PendingModal(AmplifyModal{3.0f}));
    EXPECT_EQ(open(CommandKind::PeakNormalize), PendingModal(PeakNormalizeModal{-1.0f}));
    EXPECT_EQ(open(CommandKind::ExportByMarkers), PendingModal(ExportByMarkersModal{}));
    EXPECT_EQ(std::get<ExportByMarkersModal>(*app.pending_modal).format.aac_kbps, 0u);
    // Each time and pitch command opens the same modal in its own mode, with tempo and speed at 1.
    for (auto [k, mode] : {std::pair{CommandKind::ChangeTempo, core::TimePitchMode::Tempo},
                           {CommandKind::ChangePitch, core::TimePitchMode::Pitch},
                           {CommandKind::ChangeSpeed, core::TimePitchMode::Speed}}) {
        const auto m = std::get<TimePitchModal>(*open(k));
        EXPECT_EQ(m.mode, mode);
        EXPECT_EQ(m.tempo, 1.0f);
        EXPECT_EQ(m.speed, 1.0f);
    }
    // Loudness measured when the dialog opens: nothing to measure here.
    const auto loud = std::get<LoudnessNormalizeModal>(*open(CommandKind::LoudnessNormalize));
    EXPECT_FALSE(loud.measured);
    EXPECT_EQ(loud.target_lufs, -14.0f);
    const auto silence = std::get<TruncateSilenceModal>(*open(CommandKind::TruncateSilence));
    EXPECT_EQ(silence.settings.threshold_db, -35.0f);
    EXPECT_EQ(silence.report, core::SilenceReport{});

    // A device listed before the dialog opens, to show that opening refreshes the list.
    app.output_devices = {{"Speakers", 48000, 2, true, {}}};
    const auto devices = std::get<AudioDevicesModal>(*open(CommandKind::OpenAudioDevices));
    // The lists are refreshed first (no device on this machine).
    EXPECT_TRUE(devices.outputs.empty());
    EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(*open(CommandKind::CheckForUpdates)));
    EXPECT_TRUE(std::holds_alternative<QuickSetupModal>(*open(CommandKind::OpenQuickSetup)));

    // The sheet toggles, and replaces whatever is open.
    run_command(app, *f.gui, Command{CommandKind::Amplify, 0});
    EXPECT_TRUE(
        std::holds_alternative<ShortcutSheetModal>(*open(CommandKind::ToggleShortcutSheet)));
    EXPECT_FALSE(open(CommandKind::ToggleShortcutSheet));
}

TEST(Commands, PluginBrowserTarget) {
    struct Case {
        const char* name;
        bool master_tab;
        bool tracks;
        bool select_second;
        // Track index in the project, or none when the master bus is expected.
        std::optional<int> expect_track;  // index, none for the master bus
        bool expect_master_tab;
    };
    const Case cases[] = {
        {"master tab wins over a selected track", true, true, true, std::nullopt, true},
        {"the selected track", false, true, true, 1, false},
        {"no track: the master bus, on its tab", false, false, false, std::nullopt, true},
        {"no selection: the first track, which becomes selected", false, true, false, 0, false},
    };
    for (const Case& c : cases) {
        testing::AppFixture f;
        App& app = *f.app;
        if (c.tracks) {
            two_tracks(app);
            // The selection set by two_tracks is cleared, so only select_second decides what is
            // selected.
            app.timeline_view.selected_track.reset();
            if (c.select_second)
                app.timeline_view.selected_track = app.project.tracks[1].id;
        }
        app.master_tab = c.master_tab;
        // The inspector starts hidden, so the check below shows that the command reveals it.
        app.inspector_shown = false;
        run_command(app, *f.gui, Command{CommandKind::OpenAudioUnits, 0});
        ASSERT_TRUE(app.pending_modal) << c.name;
        const auto browser = std::get<AudioUnitsModal>(*app.pending_modal);
        EXPECT_TRUE(app.inspector_shown) << c.name;
        EXPECT_EQ(app.master_tab, c.expect_master_tab) << c.name;
        if (c.expect_track) {
            const std::uint64_t id = app.project.tracks[*c.expect_track].id;
            EXPECT_EQ(browser.target, id) << c.name;
            EXPECT_EQ(app.timeline_view.selected_track, id) << c.name;
        } else {
            // A target of none stands for the master bus.
            EXPECT_FALSE(browser.target) << c.name;
        }
    }
}

TEST(Commands, EditsOfSelectionAndClips) {
    testing::AppFixture f;
    App& app = *f.app;
    two_tracks(app);
    // Select All spans every track to the project end.
    run_command(app, *f.gui, Command{CommandKind::SelectAll, 0});
    ASSERT_TRUE(app.project.selection);
    EXPECT_EQ(*app.project.selection, (core::Selection{std::nullopt, 0, 96000}));

    // Delete with an empty selection removes the selected clip instead.
    app.project.selection = core::Selection{std::nullopt, 100, 100};
    app.timeline_view.selected_clip =
        ClipRef{app.project.tracks[1].id, app.project.tracks[1].clips[0].id};
    run_command(app, *f.gui, Command{CommandKind::DeleteSelection, 0});
    EXPECT_TRUE(app.project.tracks[1].clips.empty());
    // The removed clip is no longer selected.
    EXPECT_FALSE(app.timeline_view.selected_clip);

    // A new track in a project of three is "Audio 4" and becomes selected.
    add_clip_track(app.project, 0, 10);
    run_command(app, *f.gui, Command{CommandKind::NewAudioTrack, 0});
    ASSERT_EQ(app.project.tracks.size(), 4u);
    EXPECT_EQ(app.project.tracks[3].name, "Audio 4");
    EXPECT_EQ(app.timeline_view.selected_track, app.project.tracks[3].id);

    // Select All on a project without clips leaves the selection alone.
    testing::AppFixture empty;
    empty.app->project.selection = core::Selection{std::nullopt, 5, 9};
    run_command(*empty.app, *empty.gui, Command{CommandKind::SelectAll, 0});
    EXPECT_EQ(*empty.app->project.selection, (core::Selection{std::nullopt, 5, 9}));
}

TEST(Commands, ZoomSteps) {
    testing::AppFixture f;
    App& app = *f.app;
    app.timeline_view.pixels_per_second = 24000.0;
    app.timeline_view.scroll_seconds = 3.0;
    run_command(app, *f.gui, Command{CommandKind::ZoomIn, 0});
    // Zoom In leaves 24000 px/s and the 3 s scroll as they are, so no step beyond this value is
    // taken.
    EXPECT_EQ(app.timeline_view.pixels_per_second, 24000.0);
    EXPECT_NEAR(app.timeline_view.scroll_seconds, 3.0, 1e-12);
    run_command(app, *f.gui, Command{CommandKind::ZoomFitAll, 0});
    EXPECT_EQ(app.timeline_view.pixels_per_second, 382.5);  // empty project, 900 px
    EXPECT_EQ(app.timeline_view.scroll_seconds, 0.0);
    // With a selection, zoom to it; without, fit.
    app.project.selection = core::Selection{std::nullopt, 48000, 96000};
    run_command(app, *f.gui, Command{CommandKind::ZoomToSelectionOrFit, 0});
    // A selection of 48000 to 96000 samples at 48 kHz is 1 s, filling 84% of the 900 px view: 756
    // px/s.
    EXPECT_NEAR(app.timeline_view.pixels_per_second, 900.0 * 0.84, 1e-9);
}

TEST(EditState, ClipLookups) {
    core::Project p(48000);
    // a is the first track's id, used below in ClipRefs and track lookups.
    const auto a = add_clip_track(p, 100, 100, "a");  // 100..200
    // A copy of the first clip gets id 777 and starts at 200, touching the first clip's end.
    p.tracks.edit(0).clips.push_back(p.tracks[0].clips[0]);
    p.tracks.edit(0).clips[1].id = 777;
    p.tracks.edit(0).clips[1].timeline_start = 200;  // 200..300, touching the first
    add_clip_track(p, 500, 10, "b");

    // Both ends count; where two clips touch, the earlier in the list wins.
    EXPECT_EQ(clip_info_at(std::nullopt, p.tracks, 200)->clip_id, p.tracks[0].clips[0].id);
    EXPECT_EQ(clip_info_at(std::nullopt, p.tracks, 300)->clip_id, 777u);
    // 301 lies one sample past the second clip's end at 300.
    EXPECT_FALSE(clip_info_at(std::nullopt, p.tracks, 301));
    // Only track b has a clip at 505. With the flag true the lookup on track a finds nothing; with
    // false it finds b's clip.
    EXPECT_EQ(clip_info_at_on_track(p.tracks, 505, true, a), std::nullopt);
    EXPECT_EQ(clip_info_at_on_track(p.tracks, 505, false, a)->name, "b");
    const ClipInfo cached{1, 2, 3, 4, "cached"};
    // A cached ClipInfo is returned as it is, even though 150 lies in the first clip.
    EXPECT_EQ(clip_info_at(cached, p.tracks, 150), cached);

    // An explicit position wins. Otherwise the clip's start is used, and an unknown clip gives
    // none.
    EXPECT_EQ(playback_start_position(42, p.tracks, std::nullopt), 42u);
    EXPECT_EQ(playback_start_position(std::nullopt, p.tracks, ClipRef{a, 777}), 200u);
    EXPECT_EQ(playback_start_position(std::nullopt, p.tracks, ClipRef{a, 12345}), std::nullopt);

    testing::AppFixture f;
    App& app = *f.app;
    app.project = p;
    // On the selected track, clips all after the position: its first clip.
    app.timeline_view.selected_track = app.project.tracks[1].id;
    // Track b's only clip starts at 500, after position 0, yet it is found and becomes the
    // selected clip.
    const auto found = find_clip_at(std::nullopt, app, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->track_id, app.project.tracks[1].id);
    EXPECT_EQ(app.timeline_view.selected_clip, found);
    // A selected track that is gone falls back to the first track.
    app.timeline_view.selected_track = 999999;
    // The fallback is track a, where 250 lies inside clip 777, which spans 200 to 300.
    EXPECT_EQ(find_clip_at(std::nullopt, app, 250)->clip_id, 777u);
    // A ClipRef passed in is returned unchanged, without a lookup.
    EXPECT_EQ(find_clip_at(ClipRef{5, 6}, app, 250), (ClipRef{5, 6}));
}

TEST(EditState, MarkersAndTracks) {
    testing::AppFixture f;
    App& app = *f.app;
    for (int i = 0; i < 9; ++i)
        add_marker_at_playhead(app);
    ASSERT_EQ(app.project.markers.size(), 9u);
    EXPECT_EQ(app.project.markers[8].name, "M9");
    // Every marker here gets colour index 0, up to the ninth.
    EXPECT_EQ(app.project.markers[8].color_idx, 0);
    // Each added marker pushes one undo entry.
    EXPECT_EQ(app.project.undo_stack.size(), 9u);

    const std::uint64_t id = app.project.markers[0].id;
    const auto undo_before = app.project.undo_stack.size();
    // Renaming an unknown id adds no undo entry. An empty name is accepted and recorded.
    rename_marker(app.project, 424242, "nobody");
    EXPECT_EQ(app.project.undo_stack.size(), undo_before);
    rename_marker(app.project, id, "");
    EXPECT_EQ(app.project.markers[0].name, "");
    EXPECT_EQ(app.project.undo_stack.size(), undo_before + 1);

    // The ninth track takes the first colour again.
    for (int i = 0; i < 9; ++i)
        add_track(app, "t");
    EXPECT_EQ(app.project.tracks[8].color, app.project.tracks[0].color);
}

// Undo and Redo first end the drags that edit the project, whichever way they
// are run (menu, key equivalent, title bar): a drag left running would go on
// changing the restored state with no undo entry. Drags that only select or
// seek stay.
TEST(Commands, UndoAndRedoEndTheDragsThatEditTheProject) {
    for (CommandKind kind : {CommandKind::Undo, CommandKind::Redo}) {
        testing::AppFixture f;
        App& app = *f.app;
        two_tracks(app);
        TimelineView& view = app.timeline_view;
        // Setting a track id starts a clip drag. The other fields put an automation drag, marker
        // drag, range drag and playhead drag in progress.
        view.clip_drag.track_id = app.project.tracks[0].id;
        view.clip_drag.snapped = 1;
        view.snap_indicator = SnapIndicator{};
        view.automation_drag.phase = 1;
        view.marker_drag_phase = 0;
        view.range_drag.scope = 1;
        view.playhead_drag.active = 1;
        run_command(app, *f.gui, Command{kind});
        // The clip drag, its snap indicator and the automation drag end.
        EXPECT_FALSE(view.clip_drag.is_active());
        EXPECT_FALSE(view.snap_indicator);
        EXPECT_FALSE(view.automation_drag.is_active());
        // The marker drag is moved to phase 2, and the range and playhead drags stay active.
        EXPECT_EQ(view.marker_drag_phase, 2);
        EXPECT_TRUE(view.range_drag.is_active());
        EXPECT_TRUE(view.playhead_drag.is_active());
    }
}

}  // namespace
}  // namespace quillet::ui
