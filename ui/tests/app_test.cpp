/*
 * Tests for the application's operations, its per-frame logic, the status-bar and title helpers
 * and the program start-up helpers, most of them driving an App created on a headless window. Each
 * test that needs an application builds a Fixture. The Fixture points the configuration home at a
 * fresh temporary folder and writes the language and the seen-tour flag there before App::create
 * reads them, so the App starts from known settings. Operations are called directly as free
 * functions on the App and Gui. The tests then check the App's fields, the files written under
 * tmp/quillet and the status line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quillet/core/asset.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/core/track.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/testing/http_server.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/app/program.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/menus/native_menu.hpp"

using namespace quillet::ui;
namespace gui = quillet::gui;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;

namespace {

// An application record on a headless window, with its own data directory
// holding the given language.
struct Fixture {
    // Declared first, so it is constructed before and destroyed after the environment overrides
    // and the App that use its path.
    TempDir tmp;
    // Sends the App's settings to tmp/quillet. It must come before gui and app so the override is
    // already in place when they are created.
    ScopedEnv xdg{"XDG_CONFIG_HOME", tmp.path().string()};
    // A socket path that does not exist, so the audio back end cannot reach a real sound server
    // while tests run.
    ScopedEnv no_sound_server{"PULSE_SERVER", "unix:/nonexistent/quillet-no-server"};
    // The automatic update check reaches no server.
    ScopedEnv no_update_server{"QUILLET_UPDATE_URL", quillet::testing::kClosedLoopbackUpdateUrl};
    // The same 1400 by 860 size is passed to begin_frame by the tests that draw frames.
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1400, 860});
    // Created in the constructor body, only after the settings files are written, because
    // App::create reads the language from them.
    std::unique_ptr<App> app;

    explicit Fixture(const char* language) {
        std::filesystem::create_directories(tmp / "quillet");
        std::ofstream(tmp / "quillet" / "language.txt") << language;
        // Marks the first-run tour as already seen, so it is not started when the App is created.
        std::ofstream(tmp / "quillet" / "tour_seen_v1.txt") << "1";
        app = App::create(*gui, Clock::now(), {"quillet"});
    }
    // Returns the whole text of a file under tmp/quillet, read through stream iterators; a file
    // that cannot be opened yields an empty string.
    std::string file(const char* name) const {
        std::ifstream in(tmp / "quillet" / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Flattens the palette into 22 colours so the theme test can compare them pairwise by index. A
// colour added to ThemePalette is checked only if it is also listed here.
std::array<gui::Color, 22> entries(const ThemePalette& p) {
    return {p.base,  p.faint,      p.surface_alt, p.surface,       p.control,        p.groove,
            p.hover, p.pressed,    p.border,      p.border_strong, p.grid,           p.line,
            p.text,  p.text_muted, p.text_faint,  p.accent,        p.selection_tint, p.green,
            p.amber, p.red,        p.blue,        p.accent_bright};
}

}  // namespace

TEST(AppOperations, SwitchLanguage) {
    Fixture f("en");
    // Kept to compare against after each switch. switch_language only queues font changes, so
    // apply_pending_fonts runs before every comparison.
    const gui::FontSetup latin = f.gui->fonts();

    // English to Vietnamese keeps the Latin fonts.
    switch_language(*f.app, *f.gui, Language::Vietnamese);
    EXPECT_EQ(f.app->language, Language::Vietnamese);
    // The choice is written to disk at once, as its two-letter code.
    EXPECT_EQ(f.file("language.txt"), "vi");
    EXPECT_EQ(f.app->status.text, "Đã chuyển ngôn ngữ: Tiếng Việt.");
    f.gui->apply_pending_fonts();
    EXPECT_EQ(f.gui->fonts(), latin);

    // The language already set: nothing at all, not even the status line.
    set_status_message(*f.app, "unchanged", true);
    switch_language(*f.app, *f.gui, Language::Vietnamese);
    EXPECT_EQ(f.app->status.text, "unchanged");
    EXPECT_TRUE(f.app->status.is_error);

    // To Japanese: the Japanese face joins the fonts.
    switch_language(*f.app, *f.gui, Language::Japanese);
    f.gui->apply_pending_fonts();
    // Compares counts rather than contents, because the Japanese faces are added on top of the
    // Latin ones.
    EXPECT_GT(f.gui->fonts().proportional.size(), latin.proportional.size());
    EXPECT_EQ(f.app->status.text, "表示言語を日本語に切り替えました。");
    EXPECT_FALSE(f.app->status.is_error);

    // With the quick setup open, even the current language closes it.
    open_quick_setup(*f.app, *f.gui);
    ASSERT_TRUE(f.app->pending_modal);
    // Switching to the language already in use still closes an open quick setup, and the file
    // keeps "ja".
    switch_language(*f.app, *f.gui, Language::Japanese);
    EXPECT_FALSE(f.app->pending_modal);
    EXPECT_EQ(f.file("language.txt"), "ja");
}

TEST(AppOperations, ToggleThemeAndQuickSetup) {
    Fixture f("en");
    // A data directory without theme.txt starts in the light theme.
    ASSERT_EQ(f.app->theme, Theme::Light);
    const ThemePalette light = f.app->palette;
    const gui::Color light_selection = f.gui->style().selection_fill;
    toggle_theme(*f.app, *f.gui);
    EXPECT_EQ(f.app->theme, Theme::Dark);
    EXPECT_EQ(f.file("theme.txt"), "dark");
    const ThemePalette dark = f.app->palette;
    EXPECT_TRUE(dark.is_dark);
    // Every entry differs between the themes; all are opaque.
    const auto a = entries(light);
    const auto b = entries(dark);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NE(a[i], b[i]) << "entry " << i;
        EXPECT_EQ(a[i].a, 255);
        EXPECT_EQ(b[i].a, 255);
    }
    // The selection fill's alpha differs by theme, 42 in light and 65 in dark, while every palette
    // entry stays opaque.
    EXPECT_EQ(light_selection.a, 42);
    EXPECT_EQ(f.gui->style().selection_fill.a, 65);
    toggle_theme(*f.app, *f.gui);
    EXPECT_EQ(f.file("theme.txt"), "light");
    // Toggling back reproduces every light entry exactly.
    EXPECT_EQ(f.app->palette, light);

    // A running tour is ended by opening the quick setup, which then opens in its ordinary, not
    // first-run, form.
    f.app->tour = TourState{};
    open_quick_setup(*f.app, *f.gui);
    EXPECT_FALSE(f.app->tour);
    const auto& setup = std::get<QuickSetupModal>(*f.app->pending_modal);
    EXPECT_FALSE(setup.first_run);
    EXPECT_FALSE(setup.follow_tour);
    EXPECT_EQ(setup.language_at_open, Language::English);
}

TEST(AppOperations, NewProjectAndTracks) {
    Fixture f("ko");
    // add_track returns the new track's id and records one undo step. The revision goes from 1 (a
    // new project, see below) to 2.
    const std::uint64_t first = add_track(*f.app, "Vox");
    EXPECT_EQ(f.app->project.tracks.size(), 1u);
    EXPECT_EQ(f.app->project.tracks[0].id, first);
    EXPECT_EQ(f.app->project.tracks[0].name, "Vox");
    EXPECT_EQ(f.app->project.undo_stack.size(), 1u);
    EXPECT_EQ(f.app->project.revision, 2u);
    EXPECT_TRUE(f.app->project.dirty);

    // The timeline's new-track request names the track after the count.
    add_track(*f.app, "B");
    add_track(*f.app, "C");
    // With three tracks present, the requested track is named after the resulting count, "Audio
    // 4", and becomes the selected track.
    carry_out_timeline_request(*f.app, *f.gui, {TimelineRequest::Kind::NewTrack, 0});
    EXPECT_EQ(f.app->project.tracks.back().name, "Audio 4");
    EXPECT_EQ(f.app->timeline_view.selected_track, f.app->project.tracks.back().id);

    // State that new_project must leave untouched: the clipboard length and an open modal. The
    // identity is kept to show that a fresh project replaces the old one.
    f.app->clipboard.length = 480;
    f.app->pending_modal = ShortcutSheetModal{};
    const std::uint64_t identity = f.app->project.identity();
    new_project(*f.app);
    EXPECT_TRUE(f.app->project.tracks.empty());
    EXPECT_EQ(f.app->project.revision, 1u);
    EXPECT_FALSE(f.app->project.dirty);
    // A new project starts at 48 kHz with revision 1 and no tracks.
    EXPECT_EQ(f.app->project.sample_rate, 48000u);
    EXPECT_NE(f.app->project.identity(), identity);
    EXPECT_FALSE(f.app->timeline_view.selected_track);
    EXPECT_EQ(f.app->clipboard.length, 480u);
    EXPECT_TRUE(f.app->pending_modal);
    EXPECT_EQ(f.app->status.text, "새 프로젝트를 생성했습니다.");
}

TEST(AppOperations, TimelineRequests) {
    Fixture f("en");
    const std::uint64_t id = add_track(*f.app, "A");
    // Starts on the master tab with the inspector hidden, so that selecting a track must both show
    // the inspector and leave the master tab.
    f.app->master_tab = true;
    f.app->inspector_shown = false;
    carry_out_timeline_request(*f.app, *f.gui, {TimelineRequest::Kind::SelectTrack, id});
    EXPECT_EQ(f.app->timeline_view.selected_track, id);
    EXPECT_TRUE(f.app->inspector_shown);
    EXPECT_FALSE(f.app->master_tab);

    // A marker that no longer exists opens nothing; one that does opens its editor.
    carry_out_timeline_request(*f.app, *f.gui, {TimelineRequest::Kind::EditMarker, 999});
    EXPECT_FALSE(f.app->pending_modal);
    f.app->project.markers.push_back({.id = 77, .frame = 4800, .name = "Chorus"});
    // An already open modal is replaced by the marker editor.
    f.app->pending_modal = ShortcutSheetModal{};
    carry_out_timeline_request(*f.app, *f.gui, {TimelineRequest::Kind::EditMarker, 77});
    ASSERT_TRUE(f.app->pending_modal);
    const auto& edit = std::get<EditMarkerModal>(*f.app->pending_modal);
    EXPECT_EQ(edit.name, "Chorus");
    EXPECT_EQ(edit.frame, 4800u);

    // Seeking without an engine does nothing (and does not fail).
    carry_out_timeline_request(*f.app, *f.gui, {TimelineRequest::Kind::Seek, 48000});
}

TEST(AppOperations, OpenUrlOnlyOpensWebPagesAndFolders) {
    Fixture f("en");
    // Put a stand-in opener first on PATH that records its arguments.
    TempDir bin;
    const auto log = bin / "args.txt";
    {
        std::ofstream s(bin / "xdg-open");
        s << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log.string() << "'\n";
    }
    // owner_all makes the script executable for the current user, which lets it be found and run
    // through PATH.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");

    // A file URL and a dash-led argument are not accepted as web pages: the status shows "Visit"
    // and the text instead of the success message.
    open_url(*f.app, "file:///etc/passwd", "Opened");
    EXPECT_EQ(f.app->status.text, "Visit file:///etc/passwd");
    open_url(*f.app, "--help", "Opened");
    EXPECT_EQ(f.app->status.text, "Visit --help");

    // The space must reach the opener inside a single argument, as the log's first line shows.
    open_url(*f.app, "https://example.org/a b", "Opened");
    EXPECT_EQ(f.app->status.text, "Opened");
    EXPECT_FALSE(f.app->status.is_error);
    // The opener runs on its own; wait (generously, machines are loaded) for
    // the line it writes.
    std::string line;
    // Polls every 10 ms for up to 2000 tries, about 20 s, until the log holds a complete first
    // line.
    for (int i = 0; i < 2000 && line.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (text.find('\n') != std::string::npos)
            line = text.substr(0, text.find('\n'));
    }
    EXPECT_EQ(line, "https://example.org/a b");
}

TEST(Frame, MenuIdsToCommands) {
    struct Case {
        std::uint32_t id;
        std::optional<Command> command;
    };
    // The table probes each id range at its edges: a mapped id next to the first unmapped one. For
    // example, 14 gives language 4 and 15 nothing; 763 gives output device 63 and 764 nothing.
    const Case cases[] = {
        {0, std::nullopt},
        {1, Command{CommandKind::OpenAudioDevices, 0}},
        {4, std::nullopt},
        {7, Command{CommandKind::CheckForUpdates, 0}},
        {10, Command{CommandKind::SetLanguage, 0}},
        {14, Command{CommandKind::SetLanguage, 4}},
        {15, std::nullopt},
        {23, Command{CommandKind::SetKeymap, 3}},
        {24, std::nullopt},
        {100, Command{CommandKind::NewProject, 0}},
        {107, Command{CommandKind::ExportMixWav24, 0}},
        {118, Command{CommandKind::ExportByMarkers, 0}},
        {119, std::nullopt},
        {200, Command{CommandKind::Undo, 0}},
        {217, Command{CommandKind::ToggleZeroCrossingSnap, 0}},
        {218, std::nullopt},
        {316, Command{CommandKind::ReduceNoise, 0}},
        {403, Command{CommandKind::GenerateSilence, 0}},
        {507, Command{CommandKind::ToggleDarkMode, 0}},
        {603, Command{CommandKind::ToggleMonoMonitor, 0}},
        {604, std::nullopt},
        {763, Command{CommandKind::SelectOutputDevice, 63}},
        {764, std::nullopt},
        {800, Command{CommandKind::SelectInputDevice, 0}},
        {864, std::nullopt},
    };
    // Streaming the id names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(command_for_menu_id(c.id), c.command) << c.id;
}

TEST(Frame, RepaintRule) {
    using std::chrono::milliseconds;
    // The first two flags, a third value of 2e-4 instead of 1e-4, or a nonzero fourth value each
    // bring the delay down from 1500 ms to 8 ms.
    EXPECT_EQ(next_frame_delay(false, false, 1e-4f, 0), milliseconds(1500));
    EXPECT_EQ(next_frame_delay(false, false, 2e-4f, 0), milliseconds(8));
    EXPECT_EQ(next_frame_delay(true, false, 0.0f, 0), milliseconds(8));
    EXPECT_EQ(next_frame_delay(false, true, 0.0f, 0), milliseconds(8));
    EXPECT_EQ(next_frame_delay(false, false, 0.0f, 1), milliseconds(8));
}

TEST(Frame, BookkeepingPacesItsTasks) {
    Fixture f("en");
    // Times are given relative to the memory timer's starting point, so the test does not depend
    // on the wall clock.
    const auto t0 = f.app->frame_timers.memory;
    f.app->ram_mib = 0.0;
    // 1400 ms is still short of the 1500 ms period, so there is no RAM reading and no update check
    // yet.
    engine_bookkeeping(*f.app, t0 + std::chrono::milliseconds(1400));
    EXPECT_EQ(f.app->ram_mib, 0.0);
    EXPECT_FALSE(f.app->auto_update_check_started);
    // At 1500 ms the RAM is read and the first automatic update check starts; the memory and
    // device timers both move to this time.
    engine_bookkeeping(*f.app, t0 + std::chrono::milliseconds(1500));
    EXPECT_GT(f.app->ram_mib, 1.0);
    EXPECT_TRUE(f.app->auto_update_check_started);
    EXPECT_EQ(f.app->frame_timers.memory, t0 + std::chrono::milliseconds(1500));
    EXPECT_EQ(f.app->frame_timers.device, t0 + std::chrono::milliseconds(1500));
    // Without any plug-in slot the plug-in timer is left alone.
    EXPECT_EQ(f.app->frame_timers.audio_units, t0);
    // With a slot it runs every 350 ms; a slot without a live instance changes nothing.
    ASSERT_TRUE(f.app->audio.au_registry);
    // An empty slot. 1550 ms since t0 is past the 350 ms period, so the timer moves to 1550. At
    // 1800 only 250 ms have passed, so it stays at 1550.
    f.app->project.master_fx.au_plugins.push_back({});
    engine_bookkeeping(*f.app, t0 + std::chrono::milliseconds(1550));
    EXPECT_EQ(f.app->frame_timers.audio_units, t0 + std::chrono::milliseconds(1550));
    EXPECT_FALSE(f.app->project.dirty);
    engine_bookkeeping(*f.app, t0 + std::chrono::milliseconds(1800));
    EXPECT_EQ(f.app->frame_timers.audio_units, t0 + std::chrono::milliseconds(1550));
    f.app->project.master_fx.au_plugins.clear();

    // The play range follows a valid selection, raising the revision once.
    const std::uint64_t rev = f.app->project.revision;
    // The selection from frame 100 to 900 becomes the play range. The revision rises by one, but
    // the project is not marked dirty.
    f.app->project.selection = quillet::core::Selection{std::nullopt, 100, 900};
    engine_bookkeeping(*f.app, t0 + std::chrono::milliseconds(1600));
    ASSERT_TRUE(f.app->project.play_range);
    EXPECT_EQ(f.app->project.play_range->start, 100u);
    EXPECT_EQ(f.app->project.revision, rev + 1);
    EXPECT_FALSE(f.app->project.dirty);
    // The same selection again leaves the revision alone, so the play range is updated only on a
    // change.
    engine_bookkeeping(*f.app, t0 + std::chrono::milliseconds(1700));
    EXPECT_EQ(f.app->project.revision, rev + 1);
    // An empty selection clears it.
    f.app->project.selection = quillet::core::Selection{std::nullopt, 500, 500};
    engine_bookkeeping(*f.app, t0 + std::chrono::milliseconds(1800));
    EXPECT_FALSE(f.app->project.play_range);
    EXPECT_EQ(f.app->project.revision, rev + 2);
}

// The RAM figure is the program's own memory: a sample file of 256 MB mapped
// and read whole (an asset's peak pyramid reads every sample) adds only what
// the asset itself holds, while 128 MB the program writes count in full.
TEST(Frame, MemoryReadOutCountsTheProgramsOwnMemory) {
    TempDir tmp;
    ScopedEnv temp_folder("TMPDIR", tmp.path().string());
    const double start = read_resident_mib();
    ASSERT_GT(start, 1.0);
    // 256 MiB divided by 8 bytes per stereo float frame gives 33,554,432 frames. The loop writes 2
    // × kFrames floats, exactly 64 blocks of 1,048,576, which is 256 MiB.
    constexpr std::uint64_t kFrames = 256ull * 1024 * 1024 / 8;
    auto writer = quillet::core::SampleFileWriter::create();
    ASSERT_TRUE(writer);
    std::vector<float> block(1 << 20, 0.25f);
    for (std::uint64_t done = 0; done < 2 * kFrames; done += block.size())
        ASSERT_TRUE(writer->write(block));
    auto file = std::move(*writer).finish();
    ASSERT_TRUE(file);
    auto asset = quillet::core::Asset::from_temp_file("big", std::nullopt, 48000, 2, kFrames,
                                                      std::move(*file));
    ASSERT_TRUE(asset) << asset.error().display();
    double sum = 0.0;
    for (const float v : (*asset)->samples())
        sum += v;
    // 67,108,864 values of 0.25 sum to 16,777,216, which is exact in a double, so equality is
    // checked rather than nearness.
    ASSERT_EQ(sum, 0.25 * 2 * kFrames);
    const double mapped = read_resident_mib();
    // Reading the whole 256 MiB mapping may add less than 64 MiB to the figure.
    EXPECT_LT(mapped - start, 64.0) << "the mapped file counted";

    std::vector<char> own(128u * 1024 * 1024);
    // memset writes every page, so all 128 MiB become resident and must raise the figure by more
    // than 120.
    std::memset(own.data(), 1, own.size());
    EXPECT_GT(read_resident_mib() - mapped, 120.0);
    EXPECT_EQ(own[own.size() / 2], 1);
}

TEST(Frame, TourRectanglesFromTheTimelineArea) {
    const gui::Rect area{{0, 100}, {1000, 700}};
    // The header column starts 34 below the area's top in both areas. Its width is 242, or the
    // area's width when that is smaller. The canvas's left edge stays at 242 even when the area is
    // only 200 wide.
    EXPECT_EQ(tour_header_column_rect(area), (gui::Rect{{0, 134}, {242, 514}}));
    EXPECT_EQ(tour_canvas_rect(area), (gui::Rect{{242, 100}, {1000, 470}}));
    const gui::Rect tiny{{0, 0}, {200, 60}};
    EXPECT_EQ(tour_header_column_rect(tiny), (gui::Rect{{0, 34}, {200, 114}}));
    EXPECT_EQ(tour_canvas_rect(tiny), (gui::Rect{{242, 0}, {362, 60}}));
}

TEST(Chrome, StatusBarFigures) {
    // RAM is rounded to one decimal and the init time to whole milliseconds (211.6 gives 212). A
    // missing rate reads 48.0 kHz. The PDC part appears only with a known rate, and 0.04 ms is
    // left out.
    EXPECT_EQ(figures_line(Language::English, 123.44, 211.6, std::nullopt, 12.3f, 0),
              "RAM 123.4 MB  ·  Init 212ms  ·  48.0 kHz  ·  0 underruns");
    EXPECT_EQ(figures_line(Language::English, 1.0, 2.0, 44100u, 0.04f, 3),
              "RAM 1.0 MB  ·  Init 2ms  ·  44.1 kHz  ·  3 underruns");
    EXPECT_EQ(figures_line(Language::English, 1.0, 2.0, 48000u, 12.3f, 0),
              "RAM 1.0 MB  ·  Init 2ms  ·  48.0 kHz  ·  PDC 12.3ms  ·  0 underruns");
    // Both cases equal the given width less 460.
    EXPECT_EQ(status_text_width(570.0f), 110.0f);
    EXPECT_EQ(status_text_width(1000.0f), 540.0f);
    // Either of the first two flags gives red whatever the third; the third alone gives green, and
    // none gives faint.
    EXPECT_EQ(activity_dot(true, false, true), ActivityDot::Red);
    EXPECT_EQ(activity_dot(false, true, false), ActivityDot::Red);
    EXPECT_EQ(activity_dot(false, false, true), ActivityDot::Green);
    EXPECT_EQ(activity_dot(false, false, false), ActivityDot::Faint);
}

TEST(Chrome, WindowTitle) {
    quillet::core::Project p;
    EXPECT_EQ(window_title_text(p), "Quillet — Untitled Project");
    p.dirty = true;
    p.name = "";
    // A dirty project with an empty name still shows the separator, a blank name and the dot.
    EXPECT_EQ(window_title_text(p), "Quillet —  •");
    // Centred on the window, kept 14 points inside the bounds, left out without room.
    EXPECT_EQ(title_center_x(74, 1400, 700, 200), 700.0f);
    // A 200-wide title centred at 700 would start at 600, so it moves to 714, whose left edge is
    // 614, 14 past 600. In an 800-wide window it gets no position.
    EXPECT_EQ(title_center_x(600, 1400, 700, 200), 714.0f);
    EXPECT_FALSE(title_center_x(600, 800, 700, 200));
    // The strip keeps the bounds' top and right, starts at x 80 and is 26 points tall.
    EXPECT_EQ(title_strip_rect({{6, 29}, {1394, 100}}), (gui::Rect{{80, 29}, {1394, 55}}));
}

TEST(Program, UpdateLeftoverGoesWithoutFollowingLinks) {
    namespace fs = std::filesystem;
    TempDir tmp;
    const auto exe = tmp / "quillet";
    std::ofstream(tmp / "quillet.old") << "old program";
    // The leftover is the program's path with ".old" appended.
    remove_update_leftover(exe);
    EXPECT_FALSE(fs::exists(tmp / "quillet.old"));

    // A folder left by an interrupted install goes with everything in it; the
    // links inside it and a link at the path itself go, never what they point at.
    fs::create_directories(tmp / "elsewhere");
    std::ofstream(tmp / "elsewhere" / "precious") << "kept";
    fs::create_directories(tmp / "quillet.old" / "bin");
    std::ofstream(tmp / "quillet.old" / "bin" / "quillet") << "old program";
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "quillet.old" / "link");
    remove_update_leftover(exe);
    // symlink_status looks at the path itself, so a link left at it, whether or not its target
    // exists, also counts as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "quillet.old")));
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "quillet.old");
    remove_update_leftover(exe);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "quillet.old")));
    // The target of both links survives.
    EXPECT_TRUE(fs::exists(tmp / "elsewhere" / "precious"));
    // A missing file is no error.
    remove_update_leftover(tmp / "absent");

    // The main window is undecorated, opens at the fixture's 1400 by 860 and cannot shrink below
    // 960 by 580.
    const gui::WindowOptions o = main_window_options();
    EXPECT_EQ(o.title, "Quillet");
    EXPECT_EQ(o.inner_size, (gui::Vec2{1400, 860}));
    EXPECT_EQ(o.min_inner_size, (gui::Vec2{960, 580}));
    EXPECT_FALSE(o.decorated);
}

TEST(Frame, IdleFramesInEveryLanguage) {
    for (Language l : kAllLanguages) {
        // A fresh fixture for each language, so no settings carry over between languages.
        Fixture f(std::string(language_code(l)).c_str());
        // Three idle frames let drawing record the menu state and the tour areas before they are
        // checked.
        for (int i = 0; i < 3; ++i) {
            gui::FrameInput input;
            input.frame_seconds = 0.016f;
            f.gui->begin_frame(input, {1400, 860}, false);
            update(*f.app, *f.gui);
            f.gui->end_frame();
        }
        ASSERT_TRUE(f.app->native_menu_state);
        EXPECT_EQ(f.app->native_menu_state->language, l);
        // The panels recorded the tour's areas: the FX panel at its default width.
        ASSERT_TRUE(f.app->tour_highlight_rects.rects[4]);
        EXPECT_EQ(f.app->tour_highlight_rects.rects[4]->width(), 310.0f);
        EXPECT_EQ(f.app->tour_highlight_rects.rects[4]->max.x, 1400.0f);
        ASSERT_TRUE(f.app->tour_highlight_rects.rects[3]);
        // The area at index 3 starts at x 242, the header column's width seen in the tour
        // rectangle test.
        EXPECT_EQ(f.app->tour_highlight_rects.rects[3]->min.x, 242.0f);
        // Nothing plays and no job runs: the next frame comes after 1.5 s.
        EXPECT_NEAR(f.gui->repaint_delay(), 1.5, 1e-9);
    }
}
