// The interface side of the engine against a sound server of the test's own:
// start-up on the remembered device, device choice and its file, the device
// watch, and recordings that keep their take.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quillet/gui/gui.hpp"
#include "quillet/testing/http_server.hpp"
#include "quillet/testing/pulse_server.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/app/output_device.hpp"

using namespace std::chrono_literals;
using namespace quillet;
using namespace quillet::ui;
using quillet::testing::PrivatePulseServer;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class AudioApp : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "PULSE_SERVER is not set (scripts/test sets it)";
        server_.emplace();
        ASSERT_TRUE(server_->ok()) << server_->error();
        pulse_.emplace("PULSE_SERVER", server_->address());
        std::filesystem::create_directories(tmp_ / "quillet");
        std::ofstream(tmp_ / "quillet" / "language.txt") << "en";
        std::ofstream(tmp_ / "quillet" / "tour_seen_v1.txt") << "1";
    }
    void start() { app_ = App::create(*gui_, Clock::now(), {"quillet"}); }
    void TearDown() override {
        app_.reset();
        pulse_.reset();
        server_.reset();
    }
    std::string file(const char* name) const {
        std::ifstream in(tmp_ / "quillet" / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    int pactl(std::vector<std::string> args) {
        args.insert(args.begin(), {"pactl", "-s", server_->address()});
        return quillet::testing::run_tool_quietly(args);
    }

    TempDir tmp_;
    ScopedEnv xdg_{"XDG_CONFIG_HOME", tmp_.path().string()};
    // The automatic update check reaches no server.
    ScopedEnv no_update_server_{"QUILLET_UPDATE_URL", quillet::testing::kClosedLoopbackUpdateUrl};
    std::optional<PrivatePulseServer> server_;
    std::optional<ScopedEnv> pulse_;
    std::unique_ptr<gui::Gui> gui_ = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<App> app_;
};

}  // namespace

// The remembered device opens at start-up and sets the project's rate; choosing
// devices writes the file (the default as "@default", a vanished name as the
// device actually opened); the watch follows the server's default.
TEST_F(AudioApp, DeviceChoiceAndWatch) {
    std::ofstream(tmp_ / "quillet" / "audio_output.txt") << "  Quillet_Test_Out_44k\n";
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    EXPECT_EQ(app_->audio.output_device_name, "Quillet_Test_Out_44k");
    EXPECT_FALSE(app_->audio.follow_default);
    EXPECT_EQ(app_->project.sample_rate, 44100u);
    EXPECT_EQ(app_->audio.input_device_name, "Quillet_Test_Mic");
    bool listed = false;
    for (const auto& d : app_->output_devices)
        listed |= d.name == "Quillet_Test_Out_48k" && d.sample_rate == 48000 && d.is_default;
    EXPECT_TRUE(listed);

    select_output_device(*app_, std::nullopt);
    EXPECT_EQ(file("audio_output.txt"), "@default");
    EXPECT_EQ(app_->audio.output_device_name, "Quillet_Test_Out_48k");
    EXPECT_TRUE(app_->audio.follow_default);

    select_output_device(*app_, std::string("Gone Device"));
    EXPECT_FALSE(app_->audio.last_audio_error);
    EXPECT_EQ(file("audio_output.txt"), "Quillet_Test_Out_48k");

    // Following the default: the next watch opens the new default.
    select_output_device(*app_, std::nullopt);
    ASSERT_EQ(pactl({"set-default-sink", "q_out44"}), 0);
    ASSERT_TRUE(eventually([&] {
        watch_output_device(*app_);
        return app_->audio.engine->device_name == "Quillet_Test_Out_44k";
    }));
    EXPECT_EQ(app_->status.text, "PulseAudio tự chuyển → Quillet_Test_Out_44k · 44.1 kHz");
    // No tracks: the project follows the device's rate.
    EXPECT_EQ(app_->project.sample_rate, 44100u);

    // The device in use goes away: the watch reopens on what is left.
    ASSERT_EQ(pactl({"set-default-sink", "q_out48"}), 0);
    select_output_device(*app_, std::string("Quillet_Test_Out_44k"));
    ASSERT_EQ(app_->audio.engine->device_name, "Quillet_Test_Out_44k");
    ASSERT_EQ(pactl({"unload-module", "module-null-sink"}), 0);  // every null sink
    ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=q_back", "format=float32le",
                     "rate=48000", "sink_properties=device.description=Quillet_Back"}),
              0);
    ASSERT_TRUE(eventually([&] {
        watch_output_device(*app_);
        return app_->audio.engine->running() && app_->audio.engine->device_name == "Quillet_Back";
    }));
    EXPECT_TRUE(app_->audio.follow_default);
}

// With no track armed a "Mic {n}" track is made, armed and selected; the take
// lands on it at the playhead and the status says how long it was.
TEST_F(AudioApp, RecordingMakesAnArmedTrackAndPlacesTheTake) {
    start();
    ASSERT_TRUE(app_->audio.engine);
    add_track(*app_, "One");
    add_track(*app_, "Two");
    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording) << app_->status.text;
    EXPECT_EQ(app_->status.text, "Recording from Microphone to disk (.sf32)...");
    ASSERT_EQ(app_->project.tracks.size(), 3u);
    const core::Track& mic = app_->project.tracks[2];
    EXPECT_EQ(mic.name, "Mic 3");
    EXPECT_TRUE(mic.armed);
    EXPECT_EQ(app_->timeline_view.selected_track, mic.id);
    const std::uint64_t id = mic.id;
    ASSERT_TRUE(eventually([&] { return read_transport(*app_).recorded_frames > 4800; }));
    toggle_playback(*app_);  // play while recording ends the take, stopped
    EXPECT_FALSE(app_->audio.recording);
    EXPECT_FALSE(read_engine(*app_).playing);
    const core::Track* track = app_->project.tracks.find(id);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->clips.size(), 1u);
    EXPECT_EQ(track->clips[0].timeline_start, 0u);
    EXPECT_GE(track->clips[0].length, 4800u);
    EXPECT_EQ(track->clips[0].name, "Mic Recording");
    EXPECT_NE(app_->status.text.find("Recording finished ("), std::string::npos)
        << app_->status.text;
}

// The armed track vanishing mid-take (undo of its creation, a new project)
// ends the take and keeps it, on a new track when its own is gone.
TEST_F(AudioApp, VanishedArmedTrackKeepsTheTake) {
    start();
    ASSERT_TRUE(app_->audio.engine);
    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording);
    ASSERT_TRUE(eventually([&] { return read_transport(*app_).recorded_frames > 2400; }));
    ASSERT_TRUE(app_->project.undo());  // the "Mic 1" track goes
    ASSERT_TRUE(app_->project.tracks.empty());
    follow_recording(*app_);
    EXPECT_FALSE(app_->audio.recording);
    ASSERT_EQ(app_->project.tracks.size(), 1u);
    ASSERT_EQ(app_->project.tracks[0].clips.size(), 1u);
    EXPECT_GE(app_->project.tracks[0].clips[0].length, 2400u);
    EXPECT_FALSE(app_->status.is_error);

    // New project while recording: the take ends into the old one first.
    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording);
    const std::uint64_t old_identity = app_->project.identity();
    new_project(*app_);
    EXPECT_FALSE(app_->audio.recording);
    EXPECT_NE(app_->project.identity(), old_identity);
}

// An update installed during a recording ends the take and keeps it, as Stop
// does; the take is unsaved work, so the program waits for it to be saved.
TEST_F(AudioApp, AnInstalledUpdateKeepsTheTakeAndWaits) {
    start();
    ASSERT_TRUE(app_->audio.engine);
    std::vector<std::filesystem::path> relaunched;
    app_->update_hooks.relaunch =
        [&](const std::filesystem::path& p) -> tl::expected<void, std::string> {
        relaunched.push_back(p);
        return {};
    };
    app_->update_hooks.arm_exit_watchdog = [] {};
    app_->project.dirty = false;
    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording);
    ASSERT_TRUE(eventually([&] { return read_transport(*app_).recorded_frames > 2400; }));
    app_->result_sender.send(BackgroundMessage{BackgroundMessage::UpdateInstallDone{
        update::UpdateInstalled{"0.2.0", "/opt/quillet/bin/quillet"}}});
    poll_background_messages(*app_);
    EXPECT_FALSE(app_->audio.recording);
    ASSERT_EQ(app_->project.tracks.size(), 1u);
    ASSERT_EQ(app_->project.tracks[0].clips.size(), 1u);
    EXPECT_GE(app_->project.tracks[0].clips[0].length, 2400u);
    EXPECT_TRUE(app_->project.dirty);
    EXPECT_TRUE(relaunched.empty());
    EXPECT_EQ(app_->status.text, "Updated to Quillet v0.2.0. Save your work to restart.");
    app_->update_restart.reset();
}

// Choosing an output: an empty project takes the device's rate (one revision,
// unsaved); one with a track keeps its own; the status names the device in
// force, also when the chosen one has gone; a stale menu index is ignored.
TEST_F(AudioApp, OutputChoiceRateAndStatus) {
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    app_->language = Language::English;
    ASSERT_EQ(app_->project.sample_rate, 48000u);
    const auto revision = app_->project.revision;
    select_output_device(*app_, std::string("Quillet_Test_Out_44k"));
    EXPECT_EQ(app_->status.text, "Output → Quillet_Test_Out_44k");
    EXPECT_FALSE(app_->status.is_error);
    EXPECT_EQ(app_->project.sample_rate, 44100u);
    EXPECT_EQ(app_->project.revision, revision + 1);
    EXPECT_TRUE(app_->project.dirty);
    EXPECT_EQ(file("audio_output.txt"), "Quillet_Test_Out_44k");

    // A device gone since the list was made: the default plays, and is named.
    select_output_device(*app_, std::string("Gone Device"));
    EXPECT_EQ(app_->status.text, "Output → Quillet_Test_Out_48k");
    EXPECT_EQ(app_->project.sample_rate, 48000u);

    // With a track the project keeps its rate.
    std::vector<float> v(4800, 0.1f);
    app_->project.add_track_with_asset(*core::Asset::from_stereo_samples("a", 48000, v, v), 0);
    select_output_device(*app_, std::string("Quillet_Test_Out_44k"));
    EXPECT_EQ(app_->project.sample_rate, 48000u);

    // The system default: "System Default ({device in force})".
    select_output_device(*app_, std::nullopt);
    EXPECT_EQ(app_->status.text, "Output → System Default (Quillet_Test_Out_48k)");
}

// Two devices with one description are listed apart, and each name opens its
// own device.
TEST_F(AudioApp, DevicesSharingADescriptionAreListedApart) {
    ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=q_twin_a",
                     "sink_properties=device.description=Quillet_Twin"}),
              0);
    ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=q_twin_b",
                     "sink_properties=device.description=Quillet_Twin"}),
              0);
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    std::vector<std::pair<std::string, std::string>> twins;
    for (const auto& d : app_->output_devices) {
        if (d.name.rfind("Quillet_Twin", 0) == 0)
            twins.emplace_back(d.name, d.id);
    }
    ASSERT_EQ(twins.size(), 2u);
    EXPECT_EQ(twins[0].first, "Quillet_Twin");
    EXPECT_EQ(twins[1].first, "Quillet_Twin (2)");
    EXPECT_NE(twins[0].second, twins[1].second);
    for (const auto& [name, id] : twins) {
        select_output_device(*app_, name);
        ASSERT_TRUE(app_->audio.engine);
        EXPECT_EQ(app_->audio.output_device_name, name);
        EXPECT_EQ(app_->audio.engine->device_name, name);
        EXPECT_EQ(file("audio_output.txt"), name);
    }
}

// The dialog's Refresh renews the dialog's own lists only; the title bar's
// menu keeps the old ones until a refresh command. A stale index is ignored.
TEST_F(AudioApp, DialogRefreshAndStaleMenuIndex) {
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    PendingModal working = AudioDevicesModal{app_->output_devices, app_->input_devices};
    const std::size_t before = app_->output_devices.size();
    ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=q_plugged",
                     "sink_properties=device.description=Quillet_Plugged"}),
              0);
    carry_out_device_request(*app_, working, {DeviceRequest::RefreshDialogLists{}});
    const auto& dialog = std::get<AudioDevicesModal>(working);
    auto has_plugged = [](const std::vector<AudioDeviceInfo>& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const AudioDeviceInfo& d) { return d.name == "Quillet_Plugged"; });
    };
    EXPECT_TRUE(has_plugged(dialog.outputs));
    EXPECT_EQ(app_->output_devices.size(), before);
    EXPECT_FALSE(has_plugged(app_->output_devices));
    run_command(*app_, *gui_, Command{CommandKind::RefreshAudioDevices, 0});
    EXPECT_TRUE(has_plugged(app_->output_devices));

    const auto name = app_->audio.output_device_name;
    app_->status = {"before", false};
    run_command(*app_, *gui_, Command{CommandKind::SelectOutputDevice, 99});
    EXPECT_EQ(app_->audio.output_device_name, name);
    EXPECT_EQ(app_->status.text, "before");
}
