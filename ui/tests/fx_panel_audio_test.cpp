// The FX panel's requests with the output engine on a sound server of the
// test's own: meter reset after playback, and a preset undone while the engine
// is stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "plugin_output.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/testing/pulse_server.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/fx_panel/fx_panel_actions.hpp"

using namespace std::chrono_literals;
using namespace quillet;
using namespace quillet::ui;
using quillet::testing::PrivatePulseServer;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
using quillet::ui::testing::difference;
using quillet::ui::testing::output_of;
using Kind = FxPanelRequest::Kind;

namespace {

class FxPanelAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the presence of the variable is checked here; the value the app sees comes from the
        // private server emplaced below.
        if (std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "PULSE_SERVER is not set (scripts/test sets it)";
        // The server is held in an optional so it starts only after the skip check, and so
        // TearDown can destroy it at a chosen point.
        server_.emplace();
        ASSERT_TRUE(server_->ok()) << server_->error();
        // A scoped override points PULSE_SERVER at the private server's address, so the engine
        // created by App::create connects there and not to the outer server.
        pulse_.emplace("PULSE_SERVER", server_->address());
        // These files are written under the temporary XDG_CONFIG_HOME set by xdg_, so they exist
        // before App::create runs.
        std::filesystem::create_directories(tmp_ / "quillet");
        std::ofstream(tmp_ / "quillet" / "language.txt") << "en";
        std::ofstream(tmp_ / "quillet" / "tour_seen_v1.txt") << "1";
        app_ = App::create(*gui_, Clock::now(), {"quillet"});
        // Without an engine every test below would have nothing to drive; the status text is
        // printed to show why creation failed.
        ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    }
    // Members are released in reverse order of setup: the app and its engine first, then the
    // PULSE_SERVER override, then the server it pointed to.
    void TearDown() override {
        app_.reset();
        pulse_.reset();
        server_.reset();
    }
    // Steps the headless GUI by one 60 fps frame at the same 1400x860 size the GUI was created
    // with, so each call runs ui::update once.
    void frame() {
        gui::FrameInput input;
        input.frame_seconds = 1.0f / 60.0f;
        gui_->begin_frame(input, {1400, 860}, false);
        ui::update(*app_, *gui_);
        gui_->end_frame();
    }
    // Runs frames until `done`, at most `timeout`.
    bool frames_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        // `done` is checked before the first frame, so a condition already true returns at once
        // without stepping any frame.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            frame();
            // The sleep gives the audio thread wall-clock time to advance between frames; frames
            // alone would not move playback.
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // tmp_ must be declared before xdg_, because members are initialised in declaration order and
    // xdg_ reads tmp_.path().
    TempDir tmp_;
    ScopedEnv xdg_{"XDG_CONFIG_HOME", tmp_.path().string()};
    std::optional<PrivatePulseServer> server_;
    std::optional<ScopedEnv> pulse_;
    std::unique_ptr<gui::Gui> gui_ = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<App> app_;
};

// Builds two seconds of a 1 kHz sine at the given amplitude, the same in both channels: at 48000
// Hz that is 96000 samples per channel. It returns nullptr if from_stereo_samples yields no asset.
core::AssetRef tone(std::uint32_t rate, float amplitude) {
    std::vector<float> v(rate * 2);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / rate));
    auto a = core::Asset::from_stereo_samples("tone", rate, v, v);
    return a ? *a : nullptr;
}

}  // namespace

TEST_F(FxPanelAudio, ResetMetersAfterATone) {
    App& app = *app_;
    // An amplitude of 0.5 peaks near -6 dBFS, comfortably above the -10 dBTP the wait below asks
    // for.
    app.project.add_track_with_asset(tone(app.project.sample_rate, 0.5f), 0);
    app.master_tab = true;
    frame();
    toggle_playback(app);
    // Both meters must show the tone before stopping, so the reset that follows visibly lowers
    // them.
    ASSERT_TRUE(frames_until([&] {
        const FxMeterReadings m = read_fx_meters(app);
        return m.true_peak_max_dbtp > -10.0f && m.integrated_lufs > -40.0f;
    })) << "the meters never saw the tone";
    stop_playback(app);
    frame();

    // The reset is requested only after playback has stopped and one frame has run, so no new
    // audio can refill the meters.
    carry_out_fx_request(app, FxPanelRequest::of(Kind::ResetMeters), Language::English);
    EXPECT_EQ(app.status.text, "Reset LUFS & True Peak Hold meters.");
    EXPECT_FALSE(app.status.is_error);
    // The meters are polled over frames for up to 3 s instead of read once, since the cleared
    // values may not show at once; -70 is matched exactly as the reset value.
    ASSERT_TRUE(frames_until(
        [&] {
            const FxMeterReadings m = read_fx_meters(app);
            return m.true_peak_max_dbtp == -70.0f && m.integrated_lufs == -70.0f;
        },
        3s));
    const FxMeterReadings m = read_fx_meters(app);
    EXPECT_EQ(m.true_peak_max_dbtp, -70.0f);
    EXPECT_EQ(m.integrated_lufs, -70.0f);
}

// With the engine stopped after playing through the unit, an Undo in the
// frame right after the preset: the loader applies the earlier state again
// (the unit sounds as before and a forced capture keeps that state), and Redo
// brings the preset's sound back.
TEST_F(FxPanelAudio, APresetUndoneWithTheEngineStopped) {
    // The test needs the detune effect from mda-lv2, so it skips where that bundle is absent.
    if (!quillet::testing::find_listed_effect(quillet::testing::kDetune))
        GTEST_SKIP() << "mda-lv2 is not installed";
    App& app = *app_;
    const auto track = app.project.add_track_with_asset(tone(app.project.sample_rate, 0.3f), 0);
    using Slot = settings::AuPluginSlot;
    // installed_slot fills a slot for the listed effect with a fresh object id, which later keys
    // the registry lookup.
    Slot detune =
        quillet::testing::installed_slot<Slot>(quillet::testing::kDetune, core::next_object_id());
    app.project.tracks.edit(0).fx.au_plugins = {detune};
    // The FX edit is flagged as a project change after the slot list is replaced.
    app.project.mark_changed();
    auto registry = app.audio.au_registry;
    std::shared_ptr<au::AuInstance> instance;
    // Each poll waits for the registry's loader to go idle before asking for the instance, so a
    // missing instance means the load produced none.
    ASSERT_TRUE(frames_until([&] {
        registry->wait_until_idle();
        instance = registry->get(detune.id);
        return instance != nullptr;
    })) << "the loader made no instance";
    toggle_playback(app);
    // Playback must pass a tenth of a second, 4800 frames at 48000 Hz, so audio has really run
    // through the unit before it is stopped.
    ASSERT_TRUE(frames_until([&] { return playhead_frame(app) > app.project.sample_rate / 10; }))
        << "playback never moved";
    stop_playback(app);
    ASSERT_TRUE(frames_until([&] { return !read_engine(app).playing; }));
    // The mixer's pass in flight ends; a stopped mixer renders nothing more.
    std::this_thread::sleep_for(100ms);
    frame();

    // A forced capture stores the unit's current state into the slot, giving the baseline the undo
    // must restore.
    sync_au_states(app, true);
    const auto earlier = app.project.tracks[0].fx.au_plugins[0].state_plist_b64;
    ASSERT_TRUE(earlier);
    // The unit's output in its earlier state; later outputs are compared with it by `difference`.
    const std::vector<float> before = output_of(*instance);
    const auto other = std::find_if(instance->presets.begin(), instance->presets.end(),
                                    [](const au::AuPreset& p) { return p.name == "Out Of Tune"; });
    ASSERT_NE(other, instance->presets.end());

    carry_out_fx_request(app, FxPanelRequest::select_preset(track, detune.id, other->number),
                         Language::English);
    ASSERT_EQ(app.status.text, "Loaded preset 'Out Of Tune' for " + detune.name + ".");
    const std::vector<float> with_preset = output_of(*instance);
    // The preset must change the sound by more than 1e-3, or the undo check below could pass
    // without anything being undone.
    ASSERT_GT(difference(before, with_preset), 1e-3);

    // Undo runs in the frame right after the preset; frame() and wait_until_idle let the loader
    // apply the earlier state before the output is measured against the 1e-5 bound.
    run_command(app, *gui_, Command{CommandKind::Undo, 0});
    frame();
    registry->wait_until_idle();
    EXPECT_LT(difference(before, output_of(*instance)), 1e-5);
    sync_au_states(app, true);
    // A second forced capture after the undo must reproduce the earlier state string exactly.
    EXPECT_EQ(app.project.tracks[0].fx.au_plugins[0].state_plist_b64, earlier);

    // Redo goes through the same frame and loader wait, then must sound like the preset again.
    run_command(app, *gui_, Command{CommandKind::Redo, 0});
    frame();
    registry->wait_until_idle();
    EXPECT_LT(difference(with_preset, output_of(*instance)), 1e-5);
}

// A live plug-in whose output stops being a number is muted by the host, and
// the status line names it once, as an error: not again every frame while it
// stays broken.
TEST_F(FxPanelAudio, APluginThatGoesBadIsNamedOnceOnTheStatusLine) {
    App& app = *app_;
    app.project.add_track_with_asset(tone(app.project.sample_rate, 0.3f), 0);
    using Slot = settings::AuPluginSlot;
    Slot probe =
        quillet::testing::installed_slot<Slot>(quillet::testing::kProbe, core::next_object_id());
    // A component type of zero marks a slot whose plug-in was not found.
    ASSERT_NE(probe.component_type, 0u) << "the test plug-in bundle is not on LV2_PATH";
    app.project.tracks.edit(0).fx.au_plugins = {probe};
    app.project.mark_changed();
    auto registry = app.audio.au_registry;
    std::shared_ptr<au::AuInstance> instance;
    ASSERT_TRUE(frames_until([&] {
        registry->wait_until_idle();
        instance = registry->get(probe.id);
        return instance != nullptr;
    })) << "the loader made no instance";
    // Setting the probe's "nan" parameter is what makes its output invalid in this test.
    quillet::testing::set_parameter(instance->handle, "nan", 1.0f);

    const std::string named = "LV2 plugin '" + probe.name +
                              "' produced invalid audio (not a number); its output is muted.";
    toggle_playback(app);
    ASSERT_TRUE(frames_until([&] { return app.status.text == named; }))
        << "status: " << app.status.text;
    EXPECT_TRUE(app.status.is_error);
    // The status is overwritten by hand; if the host reported the bad plug-in again during the
    // next quarter second, this text would be replaced.
    set_status_message(app, "something else", false);
    // A quarter second past the current playhead, 12000 frames at 48000 Hz, gives many frames in
    // which a repeat report could appear.
    const std::uint64_t later = playhead_frame(app) + app.project.sample_rate / 4;
    ASSERT_TRUE(frames_until([&] { return playhead_frame(app) > later; }));
    EXPECT_EQ(app.status.text, "something else");
    stop_playback(app);
}
