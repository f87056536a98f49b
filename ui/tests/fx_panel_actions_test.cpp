// The FX panel's requests carried out, request by state, on the application
// without an output engine; presets, renders and chain edits with real LV2
// plug-ins; the master bus's undo entries (mono monitoring, the master gain).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app_fixture.hpp"
#include "plugin_output.hpp"
#include "project_fixtures.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/offline_effects.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/chrome/transport_bar.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/fx_panel_actions.hpp"
#include "quillet/ui/shortcuts/shortcut_action.hpp"

using namespace quillet;
using namespace quillet::ui;
using quillet::ui::testing::AppFixture;
using quillet::ui::testing::difference;
using quillet::ui::testing::output_of;
using quillet::ui::testing::test_signal;
using Kind = FxPanelRequest::Kind;
using Slot = settings::AuPluginSlot;

namespace {

// Builds a slot with only its id and name set, leaving every other field at its default; enough
// for the tests that only plan, move or remove entries by id and report them by name.
Slot named_slot(std::uint64_t id, std::string name) {
    Slot s;
    s.id = id;
    s.name = std::move(name);
    return s;
}

// One channel of a clip's audio (silence past its asset's end).
std::vector<float> clip_channel(const core::Clip& clip, std::size_t channel) {
    // Reads the asset's interleaved samples from the clip's source offset: frame i of the clip is
    // at (source_offset + i) * channels + channel. With 2 channels, offset 10, i = 3 and channel 1
    // that is index 27. A channel past the last is clamped to the last, so a mono asset gives the
    // same samples for channels 0 and 1. Frames beyond the asset's end stay at 0.
    const auto samples = clip.asset->samples();
    const std::size_t channels = clip.asset->channels();
    std::vector<float> out(clip.length, 0.0f);
    for (std::size_t i = 0; i < out.size() && clip.source_offset + i < clip.asset->frames(); ++i)
        out[i] = samples[(clip.source_offset + i) * channels + std::min(channel, channels - 1)];
    return out;
}

// Runs a command as the menu would, with 0 as the command's second field.
void run(App& app, gui::Gui& gui, CommandKind kind) {
    run_command(app, gui, Command{kind, 0});
}

}  // namespace

// Exercises the pure helpers on a bare track, with no App behind them.
TEST(FxPanelActions, WindowTitlesPresetNamesAndMovePlans) {
    core::Track vocals = core::Track::create("Vocals", 0);
    vocals.fx.au_plugins = {named_slot(11, "EQ"), named_slot(12, "Comp"), named_slot(13, "Verb")};
    // The window is found by slot id in the track's chain, and its title joins the track's name
    // and the slot's name; an id absent from the chain (99) gives no request.
    const auto window = plugin_window_request(12, vocals);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title, "Vocals — Comp");
    EXPECT_EQ(window->slot.id, 12u);
    EXPECT_FALSE(plugin_window_request(99, vocals));
    EXPECT_EQ(master_plugin_window_request(named_slot(5, "Limiter")).title, "Master Bus — Limiter");

    // A preset is reported by its name, or by its number when the list lacks it.
    const au::AuPreset presets[] = {{"Warm", 1}, {"Bright", 4}};
    // Presets are matched by number, not by position: 4 finds "Bright", the second entry.
    EXPECT_EQ(preset_display_name(presets, 4), "Bright");
    EXPECT_EQ(preset_display_name(presets, 3), "#3");
    EXPECT_EQ(preset_display_name({}, -1), "#-1");

    core::TrackList tracks;
    tracks.push_back(vocals);
    struct Case {
        std::uint64_t slot;
        std::int32_t offset;
        std::optional<std::pair<std::size_t, std::size_t>> move;
    };
    // Each case gives the slot id, the offset and the expected (from, to) indices in the
    // three-slot chain, or none when the move would do nothing.
    const Case cases[] = {
        {13, 1, std::nullopt},   // the last one down: nothing
        {11, -1, std::nullopt},  // the first one up: nothing
        {11, 5, std::pair<std::size_t, std::size_t>{0, 2}},
        {13, -1, std::pair<std::size_t, std::size_t>{2, 1}},
        {99, 1, std::nullopt},  // not in the chain
    };
    for (const Case& c : cases) {
        // With one track in the list, every planned move is expected to name track index 0.
        const auto move = plan_plugin_move(tracks, c.slot, c.offset, 0);
        ASSERT_EQ(move.has_value(), c.move.has_value()) << c.slot << " " << c.offset;
        if (move) {
            EXPECT_EQ(move->track_index, 0u);
            EXPECT_EQ(move->from, c.move->first);
            EXPECT_EQ(move->to, c.move->second);
        }
    }
}

TEST(FxPanelActions, RequestsAgainstTheStateTheyFind) {
    AppFixture f;
    App& app = *f.app;
    const Language en = Language::English;

    // Nothing to address: no status, no change.
    app.status = {"unchanged", false};
    // The revision and the empty undo stack are the evidence that none of the requests below
    // edited the project.
    const std::uint64_t revision = app.project.revision;
    // Every request here names a missing slot (77 or 5) on a missing track or on the master bus,
    // or asks for a render while the project has no tracks.
    for (const FxPanelRequest& r :
         {FxPanelRequest::of(Kind::RenderNoiseReduction), FxPanelRequest::of(Kind::RenderEq),
          FxPanelRequest::of(Kind::RenderReverb), FxPanelRequest::open_window(77, 5),
          FxPanelRequest::open_window(std::nullopt, 5), FxPanelRequest::select_preset(77, 5, 1),
          FxPanelRequest::remove_plugin(77, 5), FxPanelRequest::remove_plugin(std::nullopt, 5),
          FxPanelRequest::move_plugin(std::nullopt, 5, 1)}) {
        carry_out_fx_request(app, r, en);
    }
    EXPECT_EQ(app.status.text, "unchanged");
    EXPECT_EQ(app.project.revision, revision);
    EXPECT_TRUE(app.project.undo_stack.empty());

    // Capture without a selection: the error, flagged, in the frame's language.
    ui::testing::add_clip_track(app.project, 0, 4800, "Vocals");
    carry_out_fx_request(app, FxPanelRequest::of(Kind::CaptureNoiseProfile), en);
    EXPECT_TRUE(app.status.is_error);
    EXPECT_FALSE(app.status.text.empty());
    EXPECT_FALSE(app.project.noise_profile);

    // Meter reset says so even without an engine.
    carry_out_fx_request(app, FxPanelRequest::of(Kind::ResetMeters), Language::Japanese);
    EXPECT_EQ(app.status.text, "LUFS とトゥルーピークホールドをリセットしました。");
    EXPECT_FALSE(app.status.is_error);

    // The browser opens for its target.
    carry_out_fx_request(app, FxPanelRequest::open_browser(std::nullopt), en);
    ASSERT_TRUE(app.pending_modal);
    ASSERT_TRUE(std::holds_alternative<AudioUnitsModal>(*app.pending_modal));
    EXPECT_FALSE(std::get<AudioUnitsModal>(*app.pending_modal).target);
}

TEST(FxPanelActions, RendersTakeTheCurrentTracksSettings) {
    AppFixture f;
    App& app = *f.app;
    // Without a profile no noise reduction; with a profile but no track:
    // 12 dB, 2.0 and 2 bins.
    EXPECT_FALSE(fx_render_effect(app, Kind::RenderNoiseReduction));
    auto profile = std::make_shared<settings::NoiseProfile>();
    profile->fft_size = 1024;
    // 513 bins is 1024 / 2 + 1, one per frequency of a 1024-point real FFT.
    profile->bin_floor.assign(513, 0.25f);
    app.project.noise_profile = profile;
    auto nr = fx_render_effect(app, Kind::RenderNoiseReduction);
    ASSERT_TRUE(nr);
    EXPECT_EQ(nr->second, "Noise Reduction");
    const auto& nr_kind = std::get<Effect::NoiseReduction>(nr->first.kind);
    EXPECT_EQ(nr_kind.profile, *profile);
    EXPECT_EQ(nr_kind.config.reduction_db, 12.0f);
    EXPECT_EQ(nr_kind.config.sensitivity, 2.0f);
    EXPECT_EQ(nr_kind.config.freq_smoothing_bins, 2u);
    // EQ settings come from a track, so with no tracks there is nothing to render.
    EXPECT_FALSE(fx_render_effect(app, Kind::RenderEq));

    // The selected track's settings, else the first track's.
    ui::testing::add_clip_track(app.project, 0, 4800, "One");
    const auto second = ui::testing::add_clip_track(app.project, 0, 4800, "Two");
    // The two tracks get different EQ settings so the result shows whose settings were taken: with
    // no selection the first track's +4 dB.
    app.project.tracks.edit(0).fx.eq.mid_gain_db = 4.0f;
    app.project.tracks.edit(1).fx.eq.mid_gain_db = -7.0f;
    app.project.tracks.edit(1).fx.reverb.mix = 0.5f;
    auto eq = fx_render_effect(app, Kind::RenderEq);
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->second, "Parametric EQ");
    EXPECT_EQ(std::get<Effect::ParametricEq>(eq->first.kind).config.mid_gain_db, 4.0f);
    // Selecting the second track switches the source to its −7 dB and 0.5 reverb mix.
    app.timeline_view.selected_track = second;
    eq = fx_render_effect(app, Kind::RenderEq);
    EXPECT_EQ(std::get<Effect::ParametricEq>(eq->first.kind).config.mid_gain_db, -7.0f);
    const auto reverb = fx_render_effect(app, Kind::RenderReverb);
    EXPECT_EQ(reverb->second, "Stereo Reverb");
    EXPECT_EQ(std::get<Effect::StereoReverb>(reverb->first.kind).config.mix, 0.5f);
    EXPECT_EQ(fx_render_effect(app, Kind::RenderCompressor)->second, "Compressor");
    EXPECT_EQ(fx_render_effect(app, Kind::RenderDelay)->second, "Stereo Delay");

    // The request renders what `apply_offline_effect` renders with those
    // settings: the same project and the same status line either way.
    AppFixture g;
    g.app->project = app.project;
    g.app->timeline_view.selected_track = second;
    carry_out_fx_request(app, FxPanelRequest::of(Kind::RenderEq), Language::English);
    apply_offline_effect(*g.app, eq->first, eq->second);
    EXPECT_EQ(app.status.text, g.app->status.text);
    EXPECT_EQ(app.project.undo_stack.size(), g.app->project.undo_stack.size());
    ASSERT_EQ(app.project.tracks.size(), g.app->project.tracks.size());
    // Only the first two channels of each clip are compared; the clips were made by the fixture
    // helper, and a mono clip is read twice by the clamped channel.
    for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
        const auto& a = app.project.tracks[i].clips;
        const auto& b = g.app->project.tracks[i].clips;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t c = 0; c < a.size(); ++c) {
            ASSERT_EQ(a[c].length, b[c].length);
            EXPECT_EQ(clip_channel(a[c], 0), clip_channel(b[c], 0));
            EXPECT_EQ(clip_channel(a[c], 1), clip_channel(b[c], 1));
        }
    }
}

TEST(FxPanelActions, RemovingAndMovingSlotsAreUndoable) {
    AppFixture f;
    App& app = *f.app;
    const auto track = ui::testing::add_clip_track(app.project, 0, 4800, "Vocals");
    app.project.tracks.edit(0).fx.au_plugins = {named_slot(21, "A"), named_slot(22, "B"),
                                                named_slot(23, "C")};
    app.project.master_fx.au_plugins = {named_slot(31, "Only")};
    // Later checks count undo entries from this baseline, since adding the track may itself have
    // pushed entries.
    const std::size_t entries = app.project.undo_stack.size();

    // Removing the only master slot: an empty chain and one entry.
    carry_out_fx_request(app, FxPanelRequest::remove_plugin(std::nullopt, 31), Language::English);
    EXPECT_TRUE(app.project.master_fx.au_plugins.empty());
    EXPECT_EQ(app.project.undo_stack.size(), entries + 1);
    EXPECT_EQ(app.status.text, "Removed LV2 plugin 'Only'.");
    EXPECT_TRUE(app.project.dirty);

    // +5 on the first of three swaps it with the last; ±1 at the ends does
    // nothing and makes no entry.
    carry_out_fx_request(app, FxPanelRequest::move_plugin(track, 21, 5), Language::English);
    auto ids = [&] {
        std::vector<std::uint64_t> v;
        for (const Slot& s : app.project.tracks[0].fx.au_plugins)
            v.push_back(s.id);
        return v;
    };
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{23, 22, 21}));
    EXPECT_EQ(app.project.undo_stack.size(), entries + 2);
    // 21 is now last and 23 first, so +1 and −1 would leave their chain, and neither adds an
    // entry.
    carry_out_fx_request(app, FxPanelRequest::move_plugin(track, 21, 1), Language::English);
    carry_out_fx_request(app, FxPanelRequest::move_plugin(track, 23, -1), Language::English);
    EXPECT_EQ(app.project.undo_stack.size(), entries + 2);

    // Removal reports in Korean here, with the slot's name inside the sentence.
    carry_out_fx_request(app, FxPanelRequest::remove_plugin(track, 22), Language::Korean);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{23, 21}));
    EXPECT_EQ(app.status.text, "LV2 플러그인 'B'을(를) 제거했습니다.");

    // Each undo reverses one entry in the opposite order: the removal of B, then the move, then
    // the master bus removal.
    run(app, *f.gui, CommandKind::Undo);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{23, 22, 21}));
    run(app, *f.gui, CommandKind::Undo);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{21, 22, 23}));
    run(app, *f.gui, CommandKind::Undo);
    ASSERT_EQ(app.project.master_fx.au_plugins.size(), 1u);
    EXPECT_EQ(app.project.master_fx.au_plugins[0].name, "Only");
}

TEST(FxPanelActions, MonoMonitoringAndTheMasterGainAreUndoable) {
    AppFixture f;
    App& app = *f.app;
    ui::testing::add_clip_track(app.project, 0, 4800);
    const std::size_t entries = app.project.undo_stack.size();

    // From the menu, and from its key (Shift+M), back and forth.
    run_shortcut_action(app, *f.gui, ShortcutAction{ShortcutAction::ToggleMonoMonitor});
    EXPECT_TRUE(app.project.master_fx.mono_monitor);
    run(app, *f.gui, CommandKind::ToggleMonoMonitor);
    EXPECT_FALSE(app.project.master_fx.mono_monitor);
    run(app, *f.gui, CommandKind::Undo);
    EXPECT_TRUE(app.project.master_fx.mono_monitor);
    EXPECT_EQ(app.project.undo_stack.size(), entries + 1);

    // "MONO ON" on the master page, where the page drew it.
    app.master_tab = true;
    f.frame();
    f.frame();
    ASSERT_TRUE(app.fx_panel_layout.mono_button);
    const gui::Vec2 mono = app.fx_panel_layout.mono_button->center();
    // Pointer up, down, up over three frames at the button's centre makes one click.
    for (bool down : {false, true, false}) {
        gui::FrameInput in;
        in.pointer = mono;
        in.button_down[0] = down;
        f.frame(in);
    }
    EXPECT_FALSE(app.project.master_fx.mono_monitor);
    EXPECT_EQ(app.project.undo_stack.size(), entries + 2);
    f.frame();
    EXPECT_FALSE(app.fx_panel_layout.mono_button);

    // The transport bar: a drag of the master gain slider is one entry; its
    // MONO switch another. The bar is laid out from the row's right edge:
    // 6 points, the slider (72 + 46), 4 points, the 36-point switch.
    auto g = gui::Gui::create_headless({1400, 200});
    auto bar = [&](std::optional<gui::Vec2> pointer, bool down) {
        gui::FrameInput in;
        in.pointer = pointer;
        in.button_down[0] = down;
        in.frame_seconds = 1.0f / 60.0f;
        g->begin_frame(in, {1400, 200}, false);
        gui::Ui ui(*g, {{0, 0}, {1400, 200}}, gui::Layout::top_down(), 9);
        ui.horizontal(
            [&](gui::Ui& row) {
                transport_tool_bar(app, row, app.palette, Language::English, 0.0f, 1400.0f);
            },
            kTransportRowHeight);
        g->end_frame();
    };
    // 1400 − 6 − 118 = 1276, the slider's left edge at the row's right end.
    const float slider_left = 1400.0f - 6.0f - 118.0f;
    const float cy = kTransportRowHeight / 2;
    // The press lands at 1276 + 5 + 46.5 = 1327.5, three quarters of the way along the 62-point
    // stretch that begins 5 points in; six moves of 6 points then drag it 36 points left before
    // release.
    bar(gui::Vec2{slider_left + 5.0f + 62.0f * 0.75f, cy}, false);
    bar(gui::Vec2{slider_left + 5.0f + 62.0f * 0.75f, cy}, true);
    for (int i = 1; i <= 6; ++i)
        bar(gui::Vec2{slider_left + 5.0f + 62.0f * 0.75f - 6.0f * i, cy}, true);
    bar(gui::Vec2{slider_left + 5.0f + 62.0f * 0.75f - 36.0f, cy}, false);
    const float gain = app.project.master_gain_db;
    EXPECT_LT(gain, -20.0f);
    // The whole drag, press to release, makes a single undo entry, not one per frame.
    EXPECT_EQ(app.project.undo_stack.size(), entries + 3);

    // 1276 − 4 − 18 = 1254, the centre of the 36-point switch drawn 4 points left of the slider.
    const gui::Vec2 mono_switch{slider_left - 4.0f - 18.0f, cy};
    bar(mono_switch, false);
    bar(mono_switch, true);
    bar(mono_switch, false);
    EXPECT_TRUE(app.project.master_fx.mono_monitor);
    EXPECT_EQ(app.project.undo_stack.size(), entries + 4);

    // The first undo reverses the switch and the second the whole drag, bringing the gain back to
    // 0 dB.
    run(app, *f.gui, CommandKind::Undo);
    EXPECT_FALSE(app.project.master_fx.mono_monitor);
    run(app, *f.gui, CommandKind::Undo);
    EXPECT_EQ(app.project.master_gain_db, 0.0f);
}

// ---- with real LV2 plug-ins --------------------------------------------------------

TEST(FxPanelActions, APresetIsOneUndoableStepAndUndoBringsTheEarlierStateBack) {
    // The test needs the mda detune effect; without it the test is skipped, not failed.
    if (!quillet::testing::find_listed_effect(quillet::testing::kDetune))
        GTEST_SKIP() << "mda-lv2 is not installed";
    AppFixture f;
    App& app = *f.app;
    // With no output engine, state changes reach the unit only through the registry's own loader.
    ASSERT_FALSE(app.audio.engine);
    const auto track = ui::testing::add_clip_track(app.project, 0, 4800, "Vocals");
    Slot detune =
        quillet::testing::installed_slot<Slot>(quillet::testing::kDetune, core::next_object_id());
    app.project.tracks.edit(0).fx.au_plugins = {detune};
    auto registry = app.audio.au_registry;
    // The instance is created at the project's rate so its output matches what the track would
    // play.
    const auto instance = registry->get_or_create(detune, app.project.sample_rate);
    ASSERT_TRUE(instance);
    f.frame();
    // A frame followed by waiting for the registry lets pending loads finish before the output is
    // measured.
    registry->wait_until_idle();
    const std::vector<float> before = output_of(*instance);
    // A forced capture stores the unit's current state in the slot, which is what Undo must later
    // restore.
    sync_au_states(app, true);
    const auto earlier_state = app.project.tracks[0].fx.au_plugins[0].state_plist_b64;
    ASSERT_TRUE(earlier_state);

    // Not "Stereo Detune": it holds the unit's default settings.
    const auto other = std::find_if(instance->presets.begin(), instance->presets.end(),
                                    [](const au::AuPreset& p) { return p.name == "Out Of Tune"; });
    ASSERT_NE(other, instance->presets.end());
    const au::AuPreset preset = *other;
    const std::size_t entries = app.project.undo_stack.size();
    carry_out_fx_request(app, FxPanelRequest::select_preset(track, detune.id, preset.number),
                         Language::English);
    EXPECT_EQ(app.status.text, fmt::format("Loaded preset '{}' for {}.", preset.name, detune.name));
    EXPECT_EQ(app.project.undo_stack.size(), entries + 1);
    const std::vector<float> with_preset = output_of(*instance);
    // The preset must change the output measurably, or the undo checks below would prove nothing.
    EXPECT_GT(difference(before, with_preset), 1e-3);

    // Undo at once, no engine: the loader brings the earlier state back.
    run(app, *f.gui, CommandKind::Undo);
    f.frame();
    registry->wait_until_idle();
    EXPECT_LT(difference(before, output_of(*instance)), 1e-5);
    // A forced capture now stores the earlier state, not the preset.
    sync_au_states(app, true);
    EXPECT_EQ(app.project.tracks[0].fx.au_plugins[0].state_plist_b64, earlier_state);

    run(app, *f.gui, CommandKind::Redo);
    f.frame();
    registry->wait_until_idle();
    EXPECT_LT(difference(with_preset, output_of(*instance)), 1e-5);

    // In Japanese the slot's name comes first.
    carry_out_fx_request(app, FxPanelRequest::select_preset(track, detune.id, preset.number),
                         Language::Japanese);
    EXPECT_EQ(app.status.text,
              fmt::format("{} にプリセット '{}' を読み込みました。", detune.name, preset.name));

    // A preset number the unit lacks changes nothing and shows nothing.
    app.status = {"unchanged", false};
    carry_out_fx_request(app, FxPanelRequest::select_preset(track, detune.id, 9999),
                         Language::English);
    EXPECT_EQ(app.status.text, "unchanged");
}

TEST(FxPanelActions, RenderingThroughPluginsTakesTheLiveState) {
    if (!quillet::testing::find_listed_effect(quillet::testing::kAmp))
        GTEST_SKIP() << "swh-lv2 is not installed";
    AppFixture f;
    App& app = *f.app;
    const std::vector<float> signal = test_signal();
    // The same signal on both channels lets the left channel alone be checked against it.
    auto asset = core::Asset::from_stereo_samples("tone", 48000, signal, signal);
    ASSERT_TRUE(asset);
    const auto track = app.project.add_track_with_asset(*asset, 0);
    Slot amp =
        quillet::testing::installed_slot<Slot>(quillet::testing::kAmp, core::next_object_id());
    app.project.tracks.edit(0).fx.au_plugins = {amp};
    const auto instance = app.audio.au_registry->get_or_create(amp, 48000);
    ASSERT_TRUE(instance);
    // Turned live just before the render: only the forced capture knows it.
    quillet::testing::set_parameter(instance->handle, "gain", 6.0206f);
    const std::size_t entries = app.project.undo_stack.size();

    carry_out_fx_request(app, FxPanelRequest::render_through_plugins(track), Language::English);
    EXPECT_EQ(app.status.text, "Rendered LV2 chain to clip.");
    EXPECT_FALSE(app.status.is_error);
    EXPECT_EQ(app.project.undo_stack.size(), entries + 1);
    const core::Clip& clip = app.project.tracks[0].clips.front();
    ASSERT_EQ(clip.length, signal.size());
    const std::vector<float> left = clip_channel(clip, 0);
    // Samples are checked every 997 frames from 1000, well past the start of the clip.
    for (std::size_t i = 1000; i < left.size(); i += 997)
        EXPECT_NEAR(left[i], 2.0f * signal[i], 1e-3f) << i;
    // The clip carries the gain now: the amplifier is bypassed, not heard twice.
    EXPECT_FALSE(app.project.tracks[0].fx.au_plugins[0].enabled);

    // A track that is gone: the error, flagged.
    carry_out_fx_request(app, FxPanelRequest::render_through_plugins(track + 999),
                         Language::English);
    EXPECT_TRUE(app.status.is_error);
    EXPECT_EQ(app.status.text.rfind("Render LV2: ", 0), 0u);
}

// Chain edits on real units: the removed slot's instance is released once the
// project no longer lists it, and Undo brings the slot and its unit back.
TEST(FxPanelActions, RemovingAndMovingRealPluginsAreUndoable) {
    if (!quillet::testing::find_listed_effect(quillet::testing::kAmp) ||
        !quillet::testing::find_listed_effect(quillet::testing::kDetune))
        GTEST_SKIP() << "swh-lv2 or mda-lv2 is not installed";
    AppFixture f;
    App& app = *f.app;
    const auto track = ui::testing::add_clip_track(app.project, 0, 4800, "Vocals");
    const Slot amp =
        quillet::testing::installed_slot<Slot>(quillet::testing::kAmp, core::next_object_id());
    const Slot detune =
        quillet::testing::installed_slot<Slot>(quillet::testing::kDetune, core::next_object_id());
    app.project.tracks.edit(0).fx.au_plugins = {amp, detune};
    // Marking the project changed makes the next frame bring the registry in line with the new
    // chain.
    app.project.mark_changed();
    auto registry = app.audio.au_registry;
    // A frame lets the app sync the registry to the project's chains, and the wait lets creations
    // and releases finish.
    const auto settle = [&] {
        f.frame();
        registry->wait_until_idle();
    };
    settle();
    ASSERT_TRUE(registry->get(amp.id));
    ASSERT_TRUE(registry->get(detune.id));
    const auto ids = [&] {
        std::vector<std::uint64_t> v;
        for (const Slot& s : app.project.tracks[0].fx.au_plugins)
            v.push_back(s.id);
        return v;
    };
    const std::size_t entries = app.project.undo_stack.size();

    // An offset of −1 on detune, the second slot, puts it first.
    carry_out_fx_request(app, FxPanelRequest::move_plugin(track, detune.id, -1), Language::English);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{detune.id, amp.id}));
    carry_out_fx_request(app, FxPanelRequest::remove_plugin(track, amp.id), Language::English);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{detune.id}));
    EXPECT_EQ(app.project.undo_stack.size(), entries + 2);
    EXPECT_EQ(app.status.text, "Removed LV2 plugin '" + amp.name + "'.");
    // Only after a frame does the registry drop the instance of the slot the project no longer
    // lists.
    settle();
    EXPECT_FALSE(registry->get(amp.id));
    EXPECT_TRUE(registry->get(detune.id));

    // Undoing the removal puts amp back at the end; after the next frame the registry holds an
    // instance for it again.
    run(app, *f.gui, CommandKind::Undo);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{detune.id, amp.id}));
    settle();
    EXPECT_TRUE(registry->get(amp.id));
    // The second undo reverses the move, restoring the original order.
    run(app, *f.gui, CommandKind::Undo);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{amp.id, detune.id}));
}
