// The interface side of the engine against a sound server of the test's own:
// start-up on the remembered device, device choice and its file, the device
// watch, and recordings that keep their take.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quillet/core/project_io.hpp"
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
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/chrome/transport_bar.hpp"
#include "quillet/ui/dialogs/audio_devices_dialog.hpp"
#include "refusing_audio_host.hpp"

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

// parec on a monitor of the test's server for as long as the object lives,
// stereo float frames at 48 kHz.
class MonitorCapture {
  public:
    MonitorCapture(const std::string& address, const std::string& source,
                   std::filesystem::path path)
        : path_(std::move(path)) {
        pid_ = quillet::testing::spawn_tool_quietly(
            {"parec", "-s", address, "--raw", "--latency-msec=20", "-d", source,
             "--format=float32le", "--rate=48000", "--channels=2", path_.string()});
    }
    ~MonitorCapture() { stop(); }
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    std::size_t frames() const {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path_, ec);
        return ec ? 0 : static_cast<std::size_t>(bytes / (2 * sizeof(float)));
    }
    // The largest magnitude recorded in frames [from, to).
    float peak(std::size_t from, std::size_t to) const {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from * 2 * sizeof(float)));
        std::vector<float> samples((to - from) * 2);
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        float p = 0.0f;
        for (float v : samples)
            p = std::max(p, std::fabs(v));
        return p;
    }

  private:
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::filesystem::path path_;
    int pid_ = -1;
};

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
    // One frame of the whole update with this input.
    void frame(gui::FrameInput input = {}) {
        input.frame_seconds = 0.016f;
        gui_->begin_frame(input, {1400, 860}, false);
        ui::update(*app_, *gui_);
        gui_->end_frame();
    }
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
    // Loads a null sink; returns its module's index, empty on failure.
    std::string load_sink(const std::string& name, const std::string& description) {
        const auto out = tmp_ / ("module_" + name);
        const int rc = quillet::testing::run_tool(
            {"pactl", "-s", server_->address(), "load-module", "module-null-sink",
             "sink_name=" + name, "format=float32le", "rate=48000",
             "sink_properties=device.description=" + description},
            out.string());
        std::string index;
        std::ifstream(out) >> index;
        return rc == 0 ? index : std::string();
    }
    std::optional<std::size_t> output_index(const std::string& name) const {
        for (std::size_t i = 0; i < app_->output_devices.size(); ++i) {
            if (app_->output_devices[i].name == name)
                return i;
        }
        return std::nullopt;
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

// A project file dropped on the window during a take goes the way Open does:
// the take ends into the open project, which then holds unsaved work, so the
// save prompt comes first and nothing is opened over the take.
TEST_F(AudioApp, ADroppedProjectKeepsTheTakeAndAsksFirst) {
    start();
    ASSERT_TRUE(app_->audio.engine);
    core::Project stored(48000);
    stored.name = "Stored";
    const std::filesystem::path file = tmp_ / "stored.quillet";
    ASSERT_TRUE(core::write_project_file(stored, file));
    app_->project.dirty = false;
    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording) << app_->status.text;
    ASSERT_TRUE(eventually([&] { return read_transport(*app_).recorded_frames > 2400; }));
    const std::uint64_t identity = app_->project.identity();

    gui::FrameInput drop;
    drop.dropped_files = {file.string()};
    frame(drop);

    EXPECT_FALSE(app_->audio.recording);
    ASSERT_TRUE(app_->pending_modal.has_value());
    const auto* prompt = std::get_if<SaveChangesModal>(&*app_->pending_modal);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->project_file, file);
    EXPECT_EQ(app_->pending_jobs, 0u) << "nothing is opened before the answer";
    EXPECT_EQ(app_->project.identity(), identity);
    ASSERT_EQ(app_->project.tracks.size(), 1u);
    ASSERT_EQ(app_->project.tracks[0].clips.size(), 1u);
    EXPECT_GE(app_->project.tracks[0].clips[0].length, 2400u);
    EXPECT_TRUE(app_->project.dirty);
}

// The view follows the playhead to where a take's end puts it, as it followed
// the take while recording: Stop rewinds to the start, and the view with it.
TEST_F(AudioApp, TheViewFollowsThePlayheadBackWhenATakeStops) {
    start();
    ASSERT_TRUE(app_->audio.engine);
    add_track(*app_, "One");
    frame();
    app_->timeline_view.pixels_per_second = 2000.0;
    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording) << app_->status.text;
    ASSERT_TRUE(eventually([&] {
        frame();
        return read_transport(*app_).recorded_frames > 48000;
    }));
    frame();
    ASSERT_GT(app_->timeline_view.scroll_seconds, 0.5) << "the view followed the take";

    // A click on the transport bar's Stop button.
    const float row_top = kMenuRowHeight + 5.0f + kTitleButtonHeight + 5.0f + 4.0f + 5.0f;
    const gui::Vec2 stop =
        transport_button_rects(6.0f, row_top + kTransportRowHeight / 2).stop.center();
    for (bool down : {false, true, false}) {
        gui::FrameInput input;
        input.pointer = stop;
        input.button_down[0] = down;
        frame(input);
    }
    ASSERT_FALSE(app_->audio.recording);
    EXPECT_EQ(playhead_frame(*app_), 0u);
    EXPECT_EQ(app_->timeline_view.scroll_seconds, 0.0);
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
    EXPECT_EQ(app_->audio.engine->published_revision, app_->project.revision);
    EXPECT_EQ(app_->audio.engine->device_rate, 44100u);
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
// own device: the test chime is heard on that device's monitor only.
TEST_F(AudioApp, DevicesSharingADescriptionAreListedApart) {
    ASSERT_FALSE(load_sink("q_twin_a", "Quillet_Twin").empty());
    ASSERT_FALSE(load_sink("q_twin_b", "Quillet_Twin").empty());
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
    MonitorCapture a(server_->address(), "q_twin_a.monitor", tmp_ / "twin_a.raw");
    MonitorCapture b(server_->address(), "q_twin_b.monitor", tmp_ / "twin_b.raw");
    ASSERT_TRUE(eventually([&] { return a.frames() > 0 && b.frames() > 0; }));
    for (const auto& [name, id] : twins) {
        SCOPED_TRACE(name);
        select_output_device(*app_, name);
        ASSERT_TRUE(app_->audio.engine);
        EXPECT_EQ(app_->audio.output_device_name, name);
        EXPECT_EQ(app_->audio.engine->device_name, name);
        EXPECT_EQ(file("audio_output.txt"), name);

        const std::size_t from_a = a.frames();
        const std::size_t from_b = b.frames();
        run_command(*app_, *gui_, Command{CommandKind::PlayTestSound, 0});
        // The chime lasts 0.42 s; 0.7 s of both.
        ASSERT_TRUE(
            eventually([&] { return a.frames() > from_a + 33600 && b.frames() > from_b + 33600; }));
        const float peak_a = a.peak(from_a, from_a + 33600);
        const float peak_b = b.peak(from_b, from_b + 33600);
        const bool on_a = id == "q_twin_a";
        EXPECT_GT(on_a ? peak_a : peak_b, 0.05f);
        EXPECT_LT(on_a ? peak_b : peak_a, 1e-4f);
    }
}

// A device that fails to open: the previous one plays on, the error is the
// status, and the Audio Devices dialog's status group turns red, until a
// choice succeeds.
TEST_F(AudioApp, AFailedOpenBringsThePreviousDeviceBack) {
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    app_->language = Language::English;
    ASSERT_EQ(app_->audio.engine->device_name, "Quillet_Test_Out_48k");
    auto refusing = std::make_shared<quillet::ui::testing::RefusingAudioHost>(
        app_->audio.host, "q_out44", "Device or resource busy");
    app_->audio.host = refusing;
    app_->audio.engine->host = refusing;
    const std::string remembered = file("audio_output.txt");
    const auto revision = app_->project.revision;

    // A click on the device's entry in the dialog.
    app_->pending_modal = AudioDevicesModal{app_->output_devices, app_->input_devices};
    PendingModal working = *app_->pending_modal;
    carry_out_device_request(*app_, working, {DeviceRequest::SelectOutput{"Quillet_Test_Out_44k"}});
    EXPECT_EQ(refusing->refusals, 1);
    ASSERT_TRUE(app_->audio.engine);
    EXPECT_TRUE(app_->audio.engine->running());
    EXPECT_EQ(app_->audio.engine->device_name, "Quillet_Test_Out_48k");
    EXPECT_EQ(app_->audio.output_device_name, "Quillet_Test_Out_48k");
    EXPECT_TRUE(app_->audio.follow_default);
    EXPECT_EQ(app_->audio.last_audio_error, "Audio stream error: Device or resource busy");
    EXPECT_EQ(app_->status.text,
              "PulseAudio (Quillet_Test_Out_44k): Audio stream error: Device or resource busy");
    EXPECT_TRUE(app_->status.is_error);
    EXPECT_EQ(app_->project.sample_rate, 48000u);
    EXPECT_EQ(app_->project.revision, revision);
    EXPECT_EQ(file("audio_output.txt"), remembered);
    const AudioStateView failed = audio_state_view(*app_);
    EXPECT_TRUE(failed.engine_running);
    EXPECT_EQ(device_status_look(failed, app_->palette).stroke, app_->palette.red);
    EXPECT_EQ(device_status_look(failed, app_->palette).dot, app_->palette.red);
    // The dialog draws its error line over that state.
    gui_->begin_frame({}, {1400, 860}, false);
    quillet::ui::update(*app_, *gui_);
    gui_->end_frame();
    EXPECT_TRUE(std::holds_alternative<AudioDevicesModal>(*app_->pending_modal));

    // The next choice that opens clears the error, and the group's red.
    carry_out_device_request(*app_, working, {DeviceRequest::SelectOutput{"Quillet_Test_Out_48k"}});
    EXPECT_FALSE(app_->audio.last_audio_error);
    EXPECT_FALSE(app_->status.is_error);
    EXPECT_EQ(app_->status.text, "Output → Quillet_Test_Out_48k");
    const DeviceStatusLook fine = device_status_look(audio_state_view(*app_), app_->palette);
    EXPECT_EQ(fine.stroke, app_->palette.border);
    EXPECT_EQ(fine.dot, app_->palette.green);
}

// A sink unloaded after the lists were made and before it is chosen from
// them: the server's default plays, and the status names it.
TEST_F(AudioApp, ASinkGoneBeforeItIsChosenGivesTheDefault) {
    const std::string module = load_sink("q_brief", "Quillet_Brief");
    ASSERT_FALSE(module.empty());
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    app_->language = Language::English;
    const auto index = output_index("Quillet_Brief");
    ASSERT_TRUE(index);
    ASSERT_EQ(pactl({"unload-module", module}), 0);
    run_command(*app_, *gui_, Command{CommandKind::SelectOutputDevice, *index});
    ASSERT_TRUE(app_->audio.engine);
    EXPECT_TRUE(app_->audio.engine->running());
    EXPECT_EQ(app_->audio.engine->device_name, "Quillet_Test_Out_48k");
    EXPECT_EQ(app_->status.text, "Output → Quillet_Test_Out_48k");
    EXPECT_FALSE(app_->status.is_error);
    EXPECT_FALSE(app_->audio.last_audio_error);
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
