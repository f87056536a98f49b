// Truncate Silence, Time & Pitch, Edit Marker and Export Multiple by Markers:
// their rules as tables, and their bodies over headless frames.
#include "quillet/ui/dialogs/silence_and_marker_dialogs.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app_fixture.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"
#include "quillet/ui/text/time_text.hpp"

namespace quillet::ui {
namespace {

constexpr std::uint32_t kRate = 48000;

// Tone, 1 s of silence, tone, 2 s of silence, tone (1 s each).
core::AssetRef pauses_asset() {
    std::vector<float> v;
    auto tone = [&] {
        for (std::uint32_t i = 0; i < kRate; ++i)
            v.push_back(0.5f * static_cast<float>(std::sin(0.06 * i)));
    };
    auto silence = [&](std::uint32_t seconds) { v.insert(v.end(), seconds * kRate, 0.0f); };
    tone();
    silence(1);
    tone();
    silence(2);
    tone();
    return *core::Asset::from_stereo_samples("speech", kRate, v, v);
}

void add_marker(core::Project& p, std::uint64_t frame, std::string name) {
    core::Marker m;
    m.id = core::next_object_id();
    m.frame = frame;
    m.name = std::move(name);
    p.markers.push_back(std::move(m));
}

TEST(SilenceDialog, PreviewFollowsTheSlidersAndMatchesTheResult) {
    testing::AppFixture f;
    App& app = *f.app;
    app.project.add_track_with_asset(pauses_asset(), 0);
    run_command(app, *f.gui, Command{CommandKind::TruncateSilence, 0});
    auto m = std::get<TruncateSilenceModal>(*app.pending_modal);
    // Two gaps; each pause keeps 0.15 s.
    EXPECT_EQ(m.report.gaps, 2u);
    EXPECT_NEAR(m.report.removed_secs, 3.0 - 2 * 0.15, 1e-9);
    EXPECT_EQ(m.report, app.project.preview_silence(m.settings));
    // "Min Silence" below "Keep Gap": keep comes down in the same frame.
    m.settings.min_silence_secs = 0.1f;
    m.settings.keep_secs = 0.5f;
    update_silence_preview(m, app.project, true);
    EXPECT_EQ(m.settings.keep_secs, 0.1f);
    EXPECT_EQ(m.report, app.project.preview_silence(m.settings));
    // Past the longest pause: no gap, so the button is disabled.
    m.settings = {};
    m.settings.min_silence_secs = 2.5f;
    update_silence_preview(m, app.project, true);
    EXPECT_EQ(m.report.gaps, 0u);
    // The result removes what the preview said.
    m.settings = {};
    update_silence_preview(m, app.project, true);
    const double before = app.project.duration_secs();
    carry_out_modal_result(app, m);
    EXPECT_EQ(app.status.text,
              fmt::format("Truncated 2 silent gaps — saved {:.2f}s ({:.1f}s → {:.1f}s).",
                          m.report.removed_secs, m.report.total_secs, m.report.kept_secs));
    // Shorter by what was saved (less the crossfades of the two joins).
    EXPECT_NEAR(before - app.project.duration_secs(), m.report.removed_secs, 0.02);
    // An edit behind the dialog is seen at the next slider change.
    const auto old_levels = m.levels;
    update_silence_preview(m, app.project, true);
    EXPECT_NE(m.levels, old_levels);
    EXPECT_EQ(m.report, app.project.preview_silence(m.settings));

    // No audio: zeros.
    testing::AppFixture empty;
    run_command(*empty.app, *empty.gui, Command{CommandKind::TruncateSilence, 0});
    EXPECT_EQ(std::get<TruncateSilenceModal>(*empty.app->pending_modal).report.gaps, 0u);
    // Every body draws.
    for (int i = 0; i < 2; ++i)
        empty.frame();
}

// Through the drawn sliders: a drag on "Min Silence" past the longest pause
// leaves no gap in the same frame; a double click on "Threshold" resets it and
// refreshes the summary.
TEST(SilenceDialog, SlidersDrivenByThePointer) {
    testing::AppFixture f;
    App& app = *f.app;
    app.project.add_track_with_asset(pauses_asset(), 0);
    run_command(app, *f.gui, Command{CommandKind::TruncateSilence, 0});
    for (int i = 0; i < 3; ++i)
        f.frame();
    ASSERT_EQ(app.modal_slider_tracks.size(), 3u);
    const gui::Rect min_silence = app.modal_slider_tracks[1];
    const gui::Rect threshold = app.modal_slider_tracks[0];
    auto modal = [&] { return std::get<TruncateSilenceModal>(*app.pending_modal); };
    auto at = [](const gui::Rect& track, float fraction) {
        return gui::Vec2{track.min.x + fraction * (track.max.x - track.min.x), track.min.y};
    };
    auto press = [&](gui::Vec2 p, bool down) {
        gui::FrameInput in;
        in.pointer = p;
        in.button_down[0] = down;
        f.frame(in);
    };

    // From 0.45 s to the end of the track (3 s), then back to the middle.
    press(at(min_silence, 0.11f), false);
    press(at(min_silence, 0.11f), true);
    press(at(min_silence, 1.0f), true);
    EXPECT_FLOAT_EQ(modal().settings.min_silence_secs, 3.0f);
    EXPECT_EQ(modal().report.gaps, 0u);
    press(at(min_silence, 0.5f), true);
    press(at(min_silence, 0.5f), false);
    EXPECT_NEAR(modal().settings.min_silence_secs, 0.15f + 0.5f * 2.85f, 0.01f);
    EXPECT_EQ(modal().report.gaps, 1u);  // only the 2 s pause is that long
    EXPECT_EQ(modal().report, app.project.preview_silence(modal().settings));

    // The threshold moved, then a double click: back to -35, summary anew.
    press(at(threshold, 0.0f), false);
    press(at(threshold, 0.0f), true);
    press(at(threshold, 0.0f), false);
    EXPECT_FLOAT_EQ(modal().settings.threshold_db, -60.0f);
    for (int i = 0; i < 2; ++i) {
        press(at(threshold, 0.9f), true);
        press(at(threshold, 0.9f), false);
    }
    EXPECT_FLOAT_EQ(modal().settings.threshold_db, -35.0f);
    EXPECT_EQ(modal().report, app.project.preview_silence(modal().settings));
}

TEST(TimePitchDialog, EnableRulesTextsAndScope) {
    const TimePitchScope some{false, 10.0};
    const TimePitchScope none{false, 0.0};
    struct Case {
        core::TimePitchMode mode;
        float value;
        bool enabled;
    };
    const Case cases[] = {
        {core::TimePitchMode::Tempo, 1.004f, false}, {core::TimePitchMode::Tempo, 1.006f, true},
        {core::TimePitchMode::Pitch, 0.04f, false},  {core::TimePitchMode::Pitch, 0.06f, true},
        {core::TimePitchMode::Speed, 0.996f, false}, {core::TimePitchMode::Speed, 0.994f, true},
    };
    for (const Case& c : cases) {
        TimePitchModal m;
        m.mode = c.mode;
        (c.mode == core::TimePitchMode::Tempo   ? m.tempo
         : c.mode == core::TimePitchMode::Pitch ? m.semitones
                                                : m.speed) = c.value;
        EXPECT_EQ(time_pitch_enabled(m, some), c.enabled) << c.value;
        EXPECT_FALSE(time_pitch_enabled(m, none)) << c.value;
    }
    TimePitchModal m;
    m.tempo = 1.1f;
    EXPECT_EQ(time_pitch_value_text(m), "1.10× (+10%)");
    // Each mode keeps its own value.
    m.tempo = 1.25f;
    m.mode = core::TimePitchMode::Speed;
    EXPECT_EQ(time_pitch_value(m), 1.0f);
    m.mode = core::TimePitchMode::Tempo;
    EXPECT_EQ(time_pitch_value(m), 1.25f);

    core::Project p(kRate);
    p.add_track_with_asset(pauses_asset(), 0);
    const TimePitchScope whole = time_pitch_scope(p);
    EXPECT_FALSE(whole.selection);
    EXPECT_DOUBLE_EQ(whole.seconds, 6.0);
    EXPECT_EQ(time_pitch_preview(m, whole, Language::English),
              "Whole Project: 6.00s → 4.80s  ·  Preserve pitch (WSOLA)");
    p.selection = core::Selection{std::nullopt, 0, kRate * 2};
    const TimePitchScope sel = time_pitch_scope(p);
    EXPECT_TRUE(sel.selection);
    EXPECT_DOUBLE_EQ(sel.seconds, 2.0);
}

TEST(MarkerDialogs, PositionDeleteAndSegments) {
    testing::AppFixture f;
    App& app = *f.app;
    EXPECT_EQ(fmt::format("Position: {}", format_mm_ss(90 * kRate + kRate / 2, kRate)),
              "Position: 01:30.500");
    // Delete Marker: one undo step; a marker gone meanwhile changes nothing
    // but says the same.
    add_marker(app.project, kRate, "M1");
    const std::uint64_t id = app.project.markers[0].id;
    const std::size_t undo = app.project.undo_stack.size();
    ModalFlags del;
    del.delete_marker = id;
    del.close = true;
    app.pending_modal = EditMarkerModal{"M1", id, kRate};
    finish_modal_frame(app, EditMarkerModal{"renamed", id, kRate}, del);
    EXPECT_TRUE(app.project.markers.empty());
    EXPECT_EQ(app.project.undo_stack.size(), undo + 1);
    EXPECT_EQ(app.status.text, "Deleted marker.");
    EXPECT_FALSE(app.pending_modal.has_value());
    app.status = {};
    finish_modal_frame(app, EditMarkerModal{"x", id, kRate}, del);
    EXPECT_EQ(app.project.undo_stack.size(), undo + 1);
    EXPECT_EQ(app.status.text, "Deleted marker.");

    // The segment list: exactly the files the export writes.
    struct Case {
        const char* name;
        std::vector<std::pair<double, const char*>> markers;
        bool intro;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"intro on",
         {{2, "Verse"}, {5, "Chorus"}},
         true,
         {"01_Intro.wav  (00:00.000 → 00:02.000, 2.00s)",
          "02_Verse.wav  (00:02.000 → 00:05.000, 3.00s)",
          "03_Chorus.wav  (00:05.000 → 00:10.000, 5.00s)"}},
        {"intro off",
         {{2, "Verse"}, {5, "Chorus"}},
         false,
         {"01_Verse.wav  (00:02.000 → 00:05.000, 3.00s)",
          "02_Chorus.wav  (00:05.000 → 00:10.000, 5.00s)"}},
        {"first marker at 0",
         {{0, "A"}, {5, "B"}},
         true,
         {"01_A.wav  (00:00.000 → 00:05.000, 5.00s)", "02_B.wav  (00:05.000 → 00:10.000, 5.00s)"}},
        {"at and after the end",
         {{4, "A"}, {10, "B"}, {12, "C"}},
         false,
         {"01_A.wav  (00:04.000 → 00:10.000, 6.00s)"}},
        {"two at one frame",
         {{3, "A"}, {3, "B"}},
         false,
         {"01_B.wav  (00:03.000 → 00:10.000, 7.00s)"}},
        {"unnamed and a slash",
         {{3, ""}, {6, "Verse/1"}},
         false,
         {"01_Segment_1.wav  (00:03.000 → 00:06.000, 3.00s)",
          "02_Verse_1.wav  (00:06.000 → 00:10.000, 4.00s)"}},
    };
    for (const Case& c : cases) {
        core::Project p(kRate);
        std::vector<float> ten(10 * kRate, 0.1f);
        p.add_track_with_asset(*core::Asset::from_stereo_samples("a", kRate, ten, ten), 0);
        for (const auto& [seconds, name] : c.markers)
            add_marker(p, static_cast<std::uint64_t>(seconds * kRate), name);
        ExportByMarkersModal m;
        m.include_intro = c.intro;
        const std::vector<std::string> lines = marker_segment_lines(p, m);
        EXPECT_EQ(lines.size(), p.marker_segments(c.intro).size()) << c.name;
        if (c.name == std::string("two at one frame")) {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            continue;  // which of the two names the segment is the core's rule
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }

    // FLAC after "WAV 16-bit": neither WAV chip shows; "WAV 24-bit" again does.
    core::ExportFormat format;
    choose_export_chip(format, 1);
    EXPECT_TRUE(export_chip_selected(format, 1));
    choose_export_chip(format, 2);
    EXPECT_TRUE(export_chip_selected(format, 2));
    EXPECT_FALSE(export_chip_selected(format, 0));
    EXPECT_FALSE(export_chip_selected(format, 1));
    choose_export_chip(format, 0);
    EXPECT_TRUE(export_chip_selected(format, 0));
    EXPECT_EQ(format,
              (core::ExportFormat{core::ExportFormat::kWav, core::ExportFormat::kWav24, 0}));

    // The bodies draw over a project that has them.
    add_marker(app.project, kRate, "Verse");
    for (PendingModal modal :
         {PendingModal(EditMarkerModal{"Verse", 1, kRate}), PendingModal(ExportByMarkersModal{}),
          PendingModal(TimePitchModal{}), PendingModal(TruncateSilenceModal{})}) {
        app.pending_modal = modal;
        f.frame();
        f.frame();
        EXPECT_TRUE(app.pending_modal.has_value());
    }
}

// The name field: Enter applies the name at once; a click elsewhere only
// leaves the field. Ctrl+, is the Audio Devices item's key equivalent: the
// menu takes it, as the window's event loop hands keys to the menu first, and
// nothing reaches the field (the character its text input would type included).
TEST(MarkerDialogs, NameFieldEnterClickAndMenuKey) {
    testing::AppFixture f;
    App& app = *f.app;
    add_marker(app.project, kRate, "M1");
    const std::uint64_t id = app.project.markers[0].id;
    gui::Vec2 field;
    gui::Vec2 elsewhere;
    auto open = [&] {
        app.pending_modal = EditMarkerModal{app.project.markers[0].name, id, kRate};
        for (int i = 0; i < 4; ++i)
            f.frame();
        ASSERT_TRUE(app.modal_main_action_rect);
        // The field row lies above the action row ("Save" first): 240 points
        // right of the "Marker Name" label. The position label is above it.
        const gui::Rect save = *app.modal_main_action_rect;
        const float spacing = f.gui->style().item_spacing.y;
        field = {save.min.x + 200.0f, save.min.y - 10.0f - spacing - save.height() / 2};
        elsewhere = {save.min.x + 20.0f, field.y - save.height() - 6.0f - spacing};
    };
    auto click = [&](gui::Vec2 at) {
        gui::FrameInput move;
        move.pointer = at;
        f.frame(move);
        gui::FrameInput down = move;
        down.button_down[0] = true;
        f.frame(down);
        f.frame(move);
        // The focus seen by the next frame.
        f.frame(move);
    };
    auto key = [&](gui::Key k, gui::Modifiers mods = {}) {
        gui::FrameInput in;
        in.pointer = field;
        in.modifiers = mods;
        in.key_events.push_back({k, mods, false});
        f.frame(in);
    };
    auto type = [&](const char* text) {
        gui::FrameInput in;
        in.pointer = field;
        in.typed_text = text;
        f.frame(in);
    };

    // Typed, then Enter: renamed at once, the dialog closed.
    open();
    click(field);
    ASSERT_TRUE(f.gui->text_focus());
    key(gui::Key::End);
    type(" Verse");
    key(gui::Key::Enter);
    EXPECT_EQ(app.project.markers[0].name, "M1 Verse");
    EXPECT_EQ(app.status.text, "Renamed marker → 'M1 Verse'.");
    EXPECT_FALSE(app.pending_modal.has_value());

    // Typed, then a click elsewhere: the dialog stays with the typed name,
    // the marker keeps its own.
    app.status = {};
    open();
    click(field);
    ASSERT_TRUE(f.gui->text_focus());
    key(gui::Key::End);
    type("X");
    click(elsewhere);
    EXPECT_FALSE(f.gui->text_focus());
    EXPECT_EQ(app.project.markers[0].name, "M1 Verse");
    EXPECT_EQ(app.status.text, "");
    ASSERT_TRUE(app.pending_modal.has_value());
    const auto* kept = std::get_if<EditMarkerModal>(&*app.pending_modal);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->name, "M1 VerseX");

    // Ctrl+, with the field focused: the menu runs "Audio Devices…" and the
    // field gets no comma, neither from the key nor from the text input.
    open();
    click(field);
    ASSERT_TRUE(f.gui->text_focus());
    const gui::KeyEvent settings{gui::key_for_char(','), {.ctrl = true}, false};
    ASSERT_EQ(take_app_key(app, *f.gui, settings), gui::KeyDisposition::Taken);
    type(",");
    EXPECT_TRUE(std::holds_alternative<AudioDevicesModal>(*app.pending_modal));
    EXPECT_EQ(app.project.markers[0].name, "M1 Verse");
    // The same character typed without the key equivalent does reach the field.
    open();
    click(field);
    key(gui::Key::End);
    type(",");
    key(gui::Key::Enter);
    EXPECT_EQ(app.project.markers[0].name, "M1 Verse,");
}

}  // namespace
}  // namespace quillet::ui

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "job_fixtures.hpp"
#include "quillet/testing/temp_dir.hpp"

namespace quillet::ui {
namespace {

// ffprobe's sample count of the file's audio stream.
std::uint64_t probed_frames(const std::filesystem::path& file) {
    const std::string command =
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=duration_ts -of csv=p=0 '" +
        file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return 0;
    unsigned long long frames = 0;
    if (std::fscanf(pipe, "%llu", &frames) != 1)
        frames = 0;
    ::pclose(pipe);
    return frames;
}

// Through the dialog's result and the folder dialog (a stand-in answering a
// folder): the files written are exactly the ones listed, of the listed lengths.
TEST(MarkerDialogs, ExportWritesExactlyTheListedFiles) {
    namespace fs = std::filesystem;
    quillet::testing::TempDir dir;
    const fs::path bin = dir / "bin";
    const fs::path out = dir / "out";
    fs::create_directories(bin);
    fs::create_directories(out);
    std::ofstream(bin / "zenity") << "#!/bin/sh\necho '" << out.string() << "'\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    quillet::testing::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    testing::JobFixture f;
    App& app = *f.app;
    std::vector<float> ten(10 * kRate, 0.1f);
    app.project.add_track_with_asset(*core::Asset::from_stereo_samples("a", kRate, ten, ten), 0);
    add_marker(app.project, 2 * kRate, "Verse/1");
    add_marker(app.project, 5 * kRate, "");
    ExportByMarkersModal m;
    const std::vector<std::string> lines = marker_segment_lines(app.project, m);
    ASSERT_EQ(lines.size(), 3u);

    app.pending_modal = m;
    ModalFlags apply;
    apply.apply = true;
    finish_modal_frame(app, m, apply);
    ASSERT_TRUE(f.settle());
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(out))
        written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    std::vector<std::string> listed;
    for (const std::string& line : lines)
        listed.push_back(line.substr(0, line.find("  (")));
    EXPECT_EQ(written, listed);
    const std::uint64_t lengths[] = {2 * kRate, 3 * kRate, 5 * kRate};
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(probed_frames(out / listed[i]), lengths[i]) << listed[i];
}

// A double-click on the empty title strip asks the window shell to maximise.
TEST(TitleStrip, DoubleClickOnTheEmptyStripMaximises) {
    testing::AppFixture f;
    f.frame();
    // Right of the title, left of the right-hand buttons.
    const gui::Vec2 empty{900.0f, 24.0f + 5.0f + 11.0f};
    gui::FrameInput move;
    move.pointer = empty;
    f.frame(move);
    (void)f.gui->take_window_requests();
    for (int i = 0; i < 2; ++i) {
        gui::FrameInput down = move;
        down.button_down[0] = true;
        f.frame(down);
        f.frame(move);
    }
    bool maximise = false;
    for (gui::WindowRequest r : f.gui->take_window_requests())
        maximise = maximise || r == gui::WindowRequest::ToggleMaximize;
    EXPECT_TRUE(maximise);
}

}  // namespace
}  // namespace quillet::ui
