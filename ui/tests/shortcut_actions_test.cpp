// What the shortcut actions do to a real project, with the real transport
// where the playhead matters.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "app_fixture.hpp"
#include "engine_app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/gui/key_translation.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/shortcuts/shortcut_action.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

using A = ShortcutAction;

// Builds a bare action of one kind with every other field left at its default; the three helpers
// below start from it and set the single field their kind reads.
A act(A::Kind kind) {
    A a;
    a.kind = kind;
    return a;
}
A seek_by(double seconds) {
    A a = act(A::SeekBy);
    a.seconds = seconds;
    return a;
}
A nudge(std::int64_t ms) {
    A a = act(A::NudgeClip);
    a.milliseconds = ms;
    return a;
}
A with_flag(A::Kind kind, bool flag) {
    A a = act(kind);
    a.flag = flag;
    return a;
}

// Cases traced: {10, 1.25, 2} is 2.5 frames, rounded away from zero to 3, giving 13; {10, -1.25,
// 2} rounds -2.5 to -3, giving 7; {100, -0.05, 48000} is -2400 frames and stops at 0 rather than
// wrapping; {kMax - 5, 2.0} saturates at kMax instead of overflowing; a zero offset leaves the
// playhead as it is.
TEST(ShortcutActions, FrameArithmeticRoundsHalvesAwayFromZeroAndStopsAtTheEnds) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t playhead;
        double seconds;
        std::uint32_t rate;
        std::uint64_t expect;
    };
    const Case cases[] = {
        {1000, -1.0, 48000, 0},
        {48000, 1.0, 48000, 96000},
        {10, 1.25, 2, 13},
        {10, -1.25, 2, 7},
        {100, -0.05, 48000, 0},
        {4800, -0.05, 48000, 2400},
        {kMax - 5, 2.0, 48000, kMax},
        {kMax, 5.0, 48000, kMax},
        {7, 0.0, 48000, 7},
        {1000, -1.0, 0, 999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seek_target(c.playhead, c.seconds, c.rate), c.expect)
            << c.playhead << " " << c.seconds << " " << c.rate;
    }
    // 100 ms at 44100 Hz is exactly 4410 frames; at 500 Hz one millisecond is half a frame,
    // rounded away from zero to 1 or -1 by sign.
    EXPECT_EQ(frames_of_milliseconds(-100, 44100), -4410);
    EXPECT_EQ(frames_of_milliseconds(500, 44100), 22050);
    EXPECT_EQ(frames_of_milliseconds(1, 500), 1);
    EXPECT_EQ(frames_of_milliseconds(-1, 500), -1);
}

// The clip starts at 44100, so -100 ms moves it back 4410 frames and +500 ms then forward 22050;
// the status text always carries an explicit sign.
TEST(ShortcutActions, NudgeReportsSignedMilliseconds) {
    testing::AppFixture f;
    App& app = *f.app;
    app.project = core::Project(44100);
    const std::uint64_t track = testing::add_clip_track(app.project, 44100, 44100);
    run_shortcut_action(app, *f.gui, nudge(-100));
    EXPECT_EQ(app.project.tracks[0].clips[0].timeline_start, 44100u - 4410u);
    EXPECT_EQ(app.status.text, "Nudged clip -100ms.");
    // Nudging also selects the nudged clip, by its track id.
    ASSERT_TRUE(app.timeline_view.selected_clip);
    EXPECT_EQ(app.timeline_view.selected_clip->track_id, track);
    run_shortcut_action(app, *f.gui, nudge(500));
    EXPECT_EQ(app.project.tracks[0].clips[0].timeline_start, 44100u - 4410u + 22050u);
    EXPECT_EQ(app.status.text, "Nudged clip +500ms.");
}

// At 24000 px/s ZoomIn leaves both zoom and scroll untouched. From 100 px/s one step gives 135,
// and the scroll shifts so the time under the centre (400 px of the 800-wide view, 5 + 4 = 9 s)
// stays put: 9 - 400 / 135.
TEST(ShortcutActions, ZoomKeysStepAboutTheCentreWithinTheLimits) {
    testing::AppFixture f;
    App& app = *f.app;
    TimelineView& v = app.timeline_view;
    v.view_width = 800.0f;
    v.pixels_per_second = 24000.0;
    v.scroll_seconds = 5.0;
    run_shortcut_action(app, *f.gui, act(A::ZoomIn));
    EXPECT_EQ(v.pixels_per_second, 24000.0);
    EXPECT_EQ(v.scroll_seconds, 5.0);
    v.pixels_per_second = 100.0;
    run_shortcut_action(app, *f.gui, act(A::ZoomIn));
    EXPECT_DOUBLE_EQ(v.pixels_per_second, 135.0);
    EXPECT_DOUBLE_EQ(v.scroll_seconds, 5.0 + 400.0 / 100.0 - 400.0 / 135.0);
    run_shortcut_action(app, *f.gui, act(A::ZoomOut));
    EXPECT_NEAR(v.pixels_per_second, 100.0, 1e-9);
    // Zoom is view state only, so the project revision stays at 1.
    EXPECT_EQ(app.project.revision, 1u);
}

// Track actions work on the selected (else the first) track, raise the
// revision where the mix hears them, and take names only as arguments.
TEST(ShortcutActions, TrackActions) {
    testing::AppFixture f;
    App& app = *f.app;
    const std::string before = app.status.text;
    // With no tracks at all, every track action and the track move below must leave the status
    // text exactly as it was.
    for (A::Kind k : {A::ToggleMute, A::ToggleSolo, A::ToggleArm, A::CycleTrackView,
                      A::ToggleVolumeAutomation}) {
        run_shortcut_action(app, *f.gui, act(k));
    }
    A up = act(A::SelectAdjacentTrack);
    up.delta = 1;
    run_shortcut_action(app, *f.gui, up);
    EXPECT_TRUE(app.project.tracks.empty());
    EXPECT_FALSE(app.timeline_view.selected_track);
    EXPECT_EQ(app.status.text, before) << "track actions without tracks do nothing";

    const std::uint64_t a = testing::add_clip_track(app.project, 0, 100, "a");
    const std::uint64_t b = testing::add_clip_track(app.project, 0, 100, "b");
    const std::uint64_t c = testing::add_clip_track(app.project, 0, 100, "c");
    // The braces check that the name reaches the status text literally and is never read as a
    // format string.
    app.project.tracks.edit(1).name = "{x}";
    struct Step {
        std::int32_t delta;
        std::optional<std::uint64_t> from;
        std::uint64_t to;
    };
    // No selection counts as the first track, so +1 lands on b; moves stop at either end instead
    // of wrapping (a stays a, c stays c); an id that matches no track behaves like no selection,
    // so +1 again gives b.
    for (const Step& s : {Step{1, std::nullopt, b}, Step{-1, a, a}, Step{1, c, c}, Step{-1, c, b},
                          Step{1, std::uint64_t{999}, b}}) {
        app.timeline_view.selected_track = s.from;
        A move = act(A::SelectAdjacentTrack);
        move.delta = s.delta;
        run_shortcut_action(app, *f.gui, move);
        EXPECT_EQ(app.timeline_view.selected_track, s.to) << s.delta;
    }

    app.timeline_view.selected_track = b;
    const std::uint64_t revision = app.project.revision;
    // Mute is heard in the mix, so it raises the revision by exactly one and marks the project
    // dirty.
    run_shortcut_action(app, *f.gui, act(A::ToggleMute));
    EXPECT_TRUE(app.project.tracks[1].muted);
    EXPECT_EQ(app.status.text, "{x}: Muted");
    EXPECT_EQ(app.project.revision, revision + 1);
    EXPECT_TRUE(app.project.dirty);
    run_shortcut_action(app, *f.gui, act(A::ToggleSolo));
    EXPECT_EQ(app.status.text, "{x}: Solo ON");
    run_shortcut_action(app, *f.gui, act(A::ToggleArm));
    EXPECT_EQ(app.status.text, "{x}: Record Armed");
    run_shortcut_action(app, *f.gui, act(A::ToggleArm));
    EXPECT_EQ(app.status.text, "{x}: Record Disarmed");

    // The view cycles without touching the revision: Split returns to Waveform.
    app.project.tracks.edit(1).view_mode = core::ViewMode::Split;
    // Cycling is traced from Split to Waveform to Spectrogram; none of these steps changes the
    // revision.
    const std::uint64_t before_cycle = app.project.revision;
    run_shortcut_action(app, *f.gui, act(A::CycleTrackView));
    EXPECT_EQ(app.project.tracks[1].view_mode, core::ViewMode::Waveform);
    EXPECT_EQ(app.status.text, "Track view mode: Waveform");
    run_shortcut_action(app, *f.gui, act(A::CycleTrackView));
    EXPECT_EQ(app.project.tracks[1].view_mode, core::ViewMode::Spectrogram);
    EXPECT_EQ(app.project.revision, before_cycle);

    run_shortcut_action(app, *f.gui, act(A::ToggleMonoMonitor));
    EXPECT_TRUE(app.project.master_fx.mono_monitor);
    EXPECT_EQ(app.status.text, "MONO Check enabled (phase monitoring).");

    // The new track is appended at index 3, becomes the selected track, and is named Audio 4 even
    // though no existing name follows that pattern.
    run_shortcut_action(app, *f.gui, act(A::NewTrack));
    ASSERT_EQ(app.project.tracks.size(), 4u);
    EXPECT_EQ(app.project.tracks[3].name, "Audio 4");
    EXPECT_EQ(app.timeline_view.selected_track, app.project.tracks[3].id);
    EXPECT_EQ(app.status.text, "Created track Audio 4.");
}

TEST(ShortcutActions, SelectionEditsAndTheirTexts) {
    testing::AppFixture f;
    App& app = *f.app;
    // The clip spans frames 0 to 96000, and the braces in its name test literal substitution in
    // the status text.
    const std::uint64_t track = testing::add_clip_track(app.project, 0, 96000, "Take {1}");

    // Silence needs a range: without one it is the only action that reports an error.
    run_shortcut_action(app, *f.gui, act(A::SilenceSelection));
    EXPECT_EQ(app.status.text, "Select an audio range before applying Silence.");
    EXPECT_TRUE(app.status.is_error);

    // The loop follows a valid selection only.
    run_shortcut_action(app, *f.gui, act(A::LoopSelection));
    EXPECT_FALSE(app.project.loop_enabled);
    // A selection with no track id has no track scope, yet it is still valid for looping.
    app.project.selection = core::Selection{std::nullopt, 100, 2000};
    run_shortcut_action(app, *f.gui, act(A::LoopSelection));
    EXPECT_TRUE(app.project.loop_enabled);
    EXPECT_EQ(app.project.loop_range, (core::FrameRange{100, 2000}));
    EXPECT_EQ(app.status.text, "Loop enabled for selection.");

    // The clip under the playhead (0) on the track in scope.
    run_shortcut_action(app, *f.gui, act(A::SelectClipAtPlayhead));
    EXPECT_EQ(app.status.text, "Selected clip 'Take {1}'.");
    EXPECT_EQ(app.project.selection, (core::Selection{track, 0, 96000}));

    // With the flag false the selected range is deleted and the selection itself survives; after
    // undoing and clearing it, the flag true deletes the selected clip instead and clears the clip
    // selection.
    run_shortcut_action(app, *f.gui, with_flag(A::DeleteSelection, false));
    EXPECT_EQ(app.status.text, "Deleted selection.");
    EXPECT_TRUE(app.project.selection);
    app.project.undo();
    app.project.selection.reset();
    ASSERT_FALSE(app.project.tracks[0].clips.empty());
    app.timeline_view.selected_clip = ClipRef{track, app.project.tracks[0].clips[0].id};
    run_shortcut_action(app, *f.gui, with_flag(A::DeleteSelection, true));
    EXPECT_EQ(app.status.text, "Deleted clip.");
    EXPECT_FALSE(app.timeline_view.selected_clip);
    EXPECT_TRUE(app.project.tracks[0].clips.empty());

    // The only clip is gone by now, so Select All finds nothing and sets no selection.
    run_shortcut_action(app, *f.gui, act(A::SelectAll));
    EXPECT_FALSE(app.project.selection) << "an empty project has nothing to select";
}

// After two edits one Ctrl+Z undoes exactly one: the Edit menu's key
// equivalent takes the key, and the handler never sees it as well.
TEST(ShortcutActions, OneCtrlZUndoesOneEdit) {
    testing::AppFixture f;
    App& app = *f.app;
    testing::add_clip_track(app.project, 0, 96000);
    f.frame();
    gui::FrameInput marker;
    // Each frame carrying an M key event adds one marker, so two frames give the two edits to
    // undo.
    marker.key_events.push_back(*gui::key_event_from_sdl('m', 0, false, {}));
    f.frame(marker);
    f.frame(marker);
    ASSERT_EQ(app.project.markers.size(), 2u);
    f.frame();
    const auto ctrl_z = *gui::key_event_from_sdl('z', gui::sdl_mod::kLeftCtrl, false, {});
    gui::FrameInput input;
    // The key is offered to the app's menu handling first; only when it is not taken does it go
    // into the frame's key events, so the same press is never handled twice.
    if (take_app_key(app, *f.gui, ctrl_z) != gui::KeyDisposition::Taken)
        input.key_events.push_back(ctrl_z);
    f.frame(input);
    f.frame();
    EXPECT_EQ(app.project.markers.size(), 1u);
    EXPECT_EQ(app.status.text, "Undo");
}

// ---- with the real transport ----

class ShortcutTransport : public testing::EngineAppTest {
  protected:
    // Both helpers act on the fixture's live app, so the playhead is read back from the running
    // engine rather than from the project.
    std::uint64_t playhead() const { return playhead_frame(*app_); }
    void run(const A& a) { run_shortcut_action(*app_, *gui_, a); }
};

TEST_F(ShortcutTransport, SeeksStopAtZeroAndFollowRepeats) {
    App& app = *app_;
    ASSERT_EQ(app.project.sample_rate, 48000u);
    testing::add_clip_track(app.project, 0, 10 * 48000);
    // Starting 1000 frames in, a one-second step back and a shuttle back must both stop at 0
    // rather than wrap.
    seek_engine(app, 1000);
    run(seek_by(-1.0));
    EXPECT_EQ(playhead(), 0u);
    seek_engine(app, 1000);
    run(act(A::ShuttleBack));
    EXPECT_EQ(playhead(), 0u);

    // Holding Right: every repeat is a press, one second each.
    gui::FrameInput held;
    held.key_events.push_back(*gui::key_event_from_sdl(gui::sdl_key::kRight, 0, false, {}));
    frame(held);
    // The first event is a press and the next two are repeats; each moves one second, so the
    // playhead ends at 3 × 48000.
    held.key_events.back().repeat = true;
    frame(held);
    frame(held);
    EXPECT_EQ(playhead(), 3u * 48000u);

    // The end is the end of the only clip, 10 s; the start is 0.
    run(act(A::GoToEnd));
    EXPECT_EQ(playhead(), 10u * 48000u);
    run(act(A::GoToStart));
    EXPECT_EQ(playhead(), 0u);
}

TEST_F(ShortcutTransport, MarksInAndOutWithTheirTimes) {
    App& app = *app_;
    const std::uint64_t track = testing::add_clip_track(app.project, 0, 200 * 48000);
    app.timeline_view.selected_track = track;

    // Without a selection, Mark Out selects from 0 to the playhead.
    seek_engine(app, 96000);
    // Mark Out at 2 s with no selection selects from 0 on the selected track; the text gives both
    // times and the length.
    run(act(A::MarkOut));
    EXPECT_EQ(app.project.selection, (core::Selection{track, 0, 96000}));
    EXPECT_EQ(app.status.text, "Selected 00:00.000 → 00:02.000 (2.00s).");

    // Mark In before the end keeps the scope and the end.
    app.project.selection = core::Selection{std::nullopt, 0, 96000};
    // Mark In at 1 s, before the existing end, keeps the track-less scope and the 96000 end.
    seek_engine(app, 48000);
    run(act(A::MarkIn));
    EXPECT_EQ(app.project.selection, (core::Selection{std::nullopt, 48000, 96000}));
    EXPECT_EQ(app.status.text, "Set Mark In (00:01.000) — press O for Mark Out.");

    // Mark In past the selection's end: an empty selection at the playhead on
    // the selected track.
    seek_engine(app, 144000);
    // 144000 lies past the end at 96000, so the selection collapses to the playhead and takes the
    // selected track as its scope.
    run(act(A::MarkIn));
    EXPECT_EQ(app.project.selection, (core::Selection{track, 144000, 144000}));

    // 2,879,990 frames are 59.99979 s: shown rounded, never "00:60.000".
    seek_engine(app, 2879990);
    // Rounding 59.99979 s to milliseconds gives 60.000, which carries into the minutes: 01:00.000.
    run(act(A::MarkIn));
    EXPECT_EQ(app.status.text, "Set Mark In (01:00.000) — press O for Mark Out.");
}

TEST_F(ShortcutTransport, TrimsSplitsAndJumps) {
    App& app = *app_;
    // The selected track's clip runs from 1 s to 4 s; the other track's clip runs from 0 to 8 s.
    const std::uint64_t track = testing::add_clip_track(app.project, 48000, 3 * 48000);
    testing::add_clip_track(app.project, 0, 8 * 48000);
    app.timeline_view.selected_track = track;
    // Cuts land exactly on the playhead (the fixture's clips are mostly silence).
    app.project.snap_zero_crossing = false;
    app.project.markers = {core::Marker{1, 24000, "a", 0}, core::Marker{2, 5 * 48000, "b", 0}};

    seek_engine(app, 2 * 48000);
    // From 2 s the next edge on the selected track is that clip's end at 4 s, not the 8 s end on
    // the other track; from there the previous marker is at 24000 and the next at 5 s.
    run(with_flag(A::JumpToClipEdge, true));
    EXPECT_EQ(playhead(), 4u * 48000u) << "the edges of the track in scope";
    run(with_flag(A::JumpToMarker, false));
    EXPECT_EQ(playhead(), 24000u);
    run(with_flag(A::JumpToMarker, true));
    EXPECT_EQ(playhead(), 5u * 48000u);

    // A ripple trim of the start keeps the clip in place and moves the playhead.
    seek_engine(app, 2 * 48000);
    // A ripple trim keeps the clip's start at 48000 and moves the playhead back to it; after the
    // undo, a plain trim moves the clip's start to 96000.
    run(with_flag(A::TrimStart, true));
    EXPECT_EQ(app.status.text, "Ripple trimmed clip start to playhead.");
    EXPECT_EQ(app.project.tracks[0].clips[0].timeline_start, 48000u);
    EXPECT_EQ(playhead(), 48000u);
    app.project.undo();
    seek_engine(app, 2 * 48000);
    run(with_flag(A::TrimStart, false));
    EXPECT_EQ(app.status.text, "Trimmed clip start to playhead.");
    EXPECT_EQ(app.project.tracks[0].clips[0].timeline_start, 96000u);

    // The playhead sits exactly on the clip's new start, so nothing is split; at 3 s the split
    // gives two clips on the selected track only.
    run(act(A::SplitAtPlayhead));  // at the clip's new start: nothing to split
    EXPECT_EQ(app.project.tracks[0].clips.size(), 1u);
    seek_engine(app, 3 * 48000);
    run(act(A::SplitAtPlayhead));
    EXPECT_EQ(app.status.text, "Split clip at playhead.");
    EXPECT_EQ(app.project.tracks[0].clips.size(), 2u);
    EXPECT_EQ(app.project.tracks[1].clips.size(), 1u) << "the selected track only";
}

TEST_F(ShortcutTransport, PlayStopAndShuttle) {
    App& app = *app_;
    testing::add_clip_track(app.project, 0, 20 * 48000);
    seek_engine(app, 5 * 48000);
    // Playback keeps moving between reads, so the positions below are lower bounds, never exact
    // frames.
    run(act(A::ShuttleForward));
    EXPECT_TRUE(read_engine(app).playing);
    run(act(A::ShuttleForward));
    EXPECT_GE(playhead(), 7u * 48000u);
    run(act(A::Stop));
    EXPECT_FALSE(read_engine(app).playing);
    const std::uint64_t stopped_at = playhead();
    EXPECT_GE(stopped_at, 7u * 48000u) << "Stop keeps the position";

    // Play from the selection's start; Space pauses again.
    app.project.selection = core::Selection{std::nullopt, 48000, 96000};
    // Playback restarts at the selection's start, 48000; the playhead must lie inside the
    // selection when it is read.
    run(act(A::PlayFromSelection));
    EXPECT_TRUE(read_engine(app).playing);
    EXPECT_LT(playhead(), 96000u);
    EXPECT_GE(playhead(), 48000u);
    run(act(A::TogglePlay));
    EXPECT_FALSE(read_engine(app).playing);
}

// With Premiere / Audition, L plays forward from where Space would: a playhead
// past the end of the project, or past the clip X selected, would end
// playback before a frame was heard. J steps back 2 s and keeps the
// transport as it was.
TEST_F(ShortcutTransport, PremiereShuttleKeys) {
    App& app = *app_;
    // The clip here runs from 1 s to 4 s, and every key press below goes through the Premiere key
    // map.
    app.keymap = KeymapPreset::Premiere;
    const std::uint64_t track = testing::add_clip_track(app.project, 1 * 48000, 3 * 48000);
    app.timeline_view.selected_track = track;
    auto press = [&](char c) {
        gui::FrameInput input;
        input.key_events.push_back(*gui::key_event_from_sdl(c, 0, false, {}));
        frame(input);
    };
    // Playback runs on from the first frame it was heard at, within [from, to).
    auto plays_within = [&](std::uint64_t from, std::uint64_t to) {
        // This polls for up to 10 s, stepping one frame every 5 ms; the strict bounds mean a
        // playhead parked exactly at `from` never counts, so playback must really advance.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            const std::uint64_t p = playhead();
            if (read_engine(app).playing && p > from && p < to)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    struct Case {
        const char* name;
        bool select_clip;
        std::uint64_t playhead;
        std::uint64_t from;
        std::uint64_t to;
    };
    // Starting past the end of the project, playback is expected to begin between 0 and 4 s; after
    // X has selected the clip, it is expected between the clip's start and its end.
    const Case cases[] = {
        {"inside the clip", false, 2 * 48000, 2 * 48000, 4 * 48000},
        {"past the end of the project", false, 6 * 48000, 0, 4 * 48000},
        {"past the clip X selected", true, 4 * 48000, 1 * 48000, 4 * 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop_playback(app);
        app.project.selection.reset();
        if (c.select_clip) {
            seek_engine(app, 2 * 48000);
            // The X press happens at 2 s, inside the clip, and must leave a selection before the
            // playhead moves past the clip.
            press('x');
            ASSERT_TRUE(app.project.selection);
        }
        seek_engine(app, c.playhead);
        press('l');
        EXPECT_TRUE(plays_within(c.from, c.to)) << "playhead " << playhead();
    }

    // J while playing: 2 s back, still playing; stopped: 2 s back, stopped.
    stop_playback(app);
    app.project.selection.reset();
    seek_engine(app, 2 * 48000);
    press('l');
    ASSERT_TRUE(plays_within(2 * 48000, 4 * 48000));
    const std::uint64_t before = playhead();
    // J while playing leaves the playhead at or before the earlier reading and playback running; K
    // then stops it.
    press('j');
    EXPECT_TRUE(read_engine(app).playing);
    EXPECT_LE(playhead(), before);
    press('k');
    EXPECT_FALSE(read_engine(app).playing);
    seek_engine(app, 3 * 48000);
    // Stopped at 3 s, J steps back exactly 2 s to 1 s and leaves the transport stopped.
    press('j');
    EXPECT_EQ(playhead(), 1u * 48000u);
    EXPECT_FALSE(read_engine(app).playing);
}

}  // namespace
}  // namespace quillet::ui
