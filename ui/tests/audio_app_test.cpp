// The interface side of the engine against a sound server of the test's own:
// start-up on the remembered device, device choice and its file, the device
// watch, a suspended device, and recordings that keep their take (and add
// nothing when they hold no frame).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "forwarding_audio_host.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/engine/transport.hpp"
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
#include "quillet/ui/text/texts.hpp"
#include "refusing_audio_host.hpp"

using namespace std::chrono_literals;
using namespace quillet;
using namespace quillet::ui;
using quillet::testing::PrivatePulseServer;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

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
    // The index of the module whose arguments hold `needle` ("sink_name=q_out44 ").
    std::string module_index(const std::string& needle) {
        const auto out = tmp_ / "modules";
        if (quillet::testing::run_tool(
                {"pactl", "-s", server_->address(), "list", "short", "modules"}, out.string()) != 0)
            return {};
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find(needle) != std::string::npos)
                return line.substr(0, line.find('\t'));
        }
        return {};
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
    EXPECT_EQ(app_->status.text, "PulseAudio switched to Quillet_Test_Out_44k · 44.1 kHz");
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

// A take recorded over the playback goes where its performer heard the
// playback: what the microphone caught before 00:00 could be heard lies
// before the timeline's start, so the clip starts at 00:00 and skips it. The
// microphone is the monitor of the output, so it captures from the moment the
// take begins, however long an idle device of the server would take to start.
TEST_F(AudioApp, ATakeOverThePlaybackSkipsWhatCameBeforeTheStart) {
    std::ofstream(tmp_ / "quillet" / "audio_output.txt") << "Quillet_Test_Out_44k\n";
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    app_->audio.input_device_name = "Quillet_Test_Mic_44k";
    const std::uint32_t rate = app_->project.sample_rate;
    ASSERT_EQ(rate, 44100u);
    std::vector<float> bed(4 * rate, 0.1f);
    app_->project.add_track_with_asset(*core::Asset::from_stereo_samples("bed", rate, bed, bed), 0);
    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording) << app_->status.text;
    ASSERT_TRUE(eventually([&] { return read_transport(*app_).recorded_frames > rate / 2; }));
    stop_recording(*app_);
    EXPECT_EQ(app_->status.text.rfind("Recording finished (", 0), 0u) << app_->status.text;
    ASSERT_EQ(app_->project.tracks.size(), 2u);
    const core::Track& mic = app_->project.tracks[1];
    ASSERT_EQ(mic.clips.size(), 1u);
    const core::Clip& clip = mic.clips[0];
    EXPECT_EQ(clip.timeline_start, 0u);
    // At least the output's own buffer (tens of milliseconds), less than a
    // second.
    EXPECT_GT(clip.source_offset, rate / 100);
    EXPECT_LT(clip.source_offset, rate);
    EXPECT_EQ(clip.source_offset + clip.length, clip.asset->frames());
}

// A device layer whose inputs cannot tell their timing: a take over the
// playback is placed at the playhead, and the status line says it may not
// line up, in the interface's language.
TEST_F(AudioApp, ATakeWhoseTimingCannotBeReadSaysItMayNotLineUp) {
    // The real streams, the input's clock hidden.
    class ClocklessInput final : public engine::AudioStream {
      public:
        explicit ClocklessInput(std::unique_ptr<engine::AudioStream> real)
            : real_(std::move(real)) {}
        const engine::AudioDeviceInfo& device() const override { return real_->device(); }
        std::uint32_t sample_rate() const override { return real_->sample_rate(); }
        std::uint16_t channels() const override { return real_->channels(); }

      private:
        std::unique_ptr<engine::AudioStream> real_;
    };
    class ClocklessInputHost final : public quillet::ui::testing::ForwardingAudioHost {
      public:
        using ForwardingAudioHost::ForwardingAudioHost;
        engine::DeviceResult<std::unique_ptr<engine::AudioStream>> open_input_stream(
            const engine::StreamRequest& request,
            std::unique_ptr<engine::InputStreamCallbacks> callbacks) override {
            auto stream = ForwardingAudioHost::open_input_stream(request, std::move(callbacks));
            if (!stream)
                return stream;
            return std::unique_ptr<engine::AudioStream>(
                std::make_unique<ClocklessInput>(std::move(*stream)));
        }
    };

    for (const Language language : {Language::English, Language::Japanese}) {
        SCOPED_TRACE(language_code(language));
        start();
        ASSERT_TRUE(app_->audio.engine) << app_->status.text;
        app_->language = language;
        app_->audio.host = std::make_shared<ClocklessInputHost>(app_->audio.host);
        const std::uint32_t rate = app_->project.sample_rate;
        std::vector<float> bed(4 * rate, 0.1f);
        app_->project.add_track_with_asset(*core::Asset::from_stereo_samples("bed", rate, bed, bed),
                                           0);
        engine::seek(app_->audio, rate / 2);
        start_recording(*app_);
        ASSERT_TRUE(app_->audio.recording) << app_->status.text;
        ASSERT_TRUE(eventually([&] { return read_transport(*app_).recorded_frames > rate / 4; }));
        stop_recording(*app_);
        ASSERT_EQ(app_->project.tracks.size(), 2u);
        const core::Track& mic = app_->project.tracks[1];
        ASSERT_EQ(mic.clips.size(), 1u);
        EXPECT_EQ(mic.clips[0].timeline_start, rate / 2);
        EXPECT_EQ(mic.clips[0].source_offset, 0u);
        const double seconds = static_cast<double>(mic.clips[0].asset->frames()) / rate;
        EXPECT_EQ(app_->status.text, texts::kRecordingMayNotLineUp.format(language, seconds));
        EXPECT_TRUE(app_->status.is_error);
        app_.reset();
    }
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
    ASSERT_TRUE(app_->audio.last_audio_error);
    EXPECT_EQ(app_->audio.last_audio_error->display(),
              "Audio stream error: Device or resource busy");
    // The server's own words stay in the log.
    EXPECT_EQ(app_->status.text, "PulseAudio (Quillet_Test_Out_44k): the audio stream failed");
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

// An output device appearing while the program has none: the engine starts on
// it and the status line says so in the interface's language.
TEST_F(AudioApp, AnOutputThatAppearsIsConnected) {
    ASSERT_EQ(pactl({"unload-module", "module-null-sink"}), 0);  // every null sink
    start();
    ASSERT_FALSE(app_->audio.engine);
    ASSERT_FALSE(load_sink("q_back", "Quillet_Back").empty());
    ASSERT_EQ(pactl({"set-default-sink", "q_back"}), 0);
    ASSERT_TRUE(eventually([&] {
        watch_output_device(*app_);
        return app_->audio.engine != nullptr;
    }));
    EXPECT_EQ(app_->status.text, "Connected to PulseAudio · Quillet_Back · 48.0 kHz");
}

// The output device suspended while playing (pactl suspend-sink): the status
// line says so, flagged, and the meters fall although nothing reaches the
// device; Play stays on. Resumed, the status says so and playback goes on.
TEST_F(AudioApp, ASuspendedOutputIsToldAndItsMetersFall) {
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    std::vector<float> tone(20 * 48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    auto asset = core::Asset::from_stereo_samples("tone", 48000, tone, tone);
    ASSERT_TRUE(asset);
    app_->project.add_track_with_asset(*asset, 0);
    toggle_playback(*app_);
    ASSERT_TRUE(eventually([&] {
        frame();
        return read_transport(*app_).out_peak[0] > 0.1f &&
               read_fx_meters(*app_).true_peak_dbtp > -20.0f;
    }));

    ASSERT_EQ(pactl({"suspend-sink", "q_out48", "1"}), 0);
    ASSERT_TRUE(eventually([&] {
        frame();
        return app_->status.text ==
               "Output Quillet_Test_Out_48k is suspended: nothing plays until "
               "it resumes.";
    })) << app_->status.text;
    EXPECT_TRUE(app_->status.is_error);
    EXPECT_TRUE(read_engine(*app_).playing);
    ASSERT_TRUE(eventually([&] {
        frame();
        const TransportReadout t = read_transport(*app_);
        return t.out_peak == std::array<float, 2>{} && t.out_rms == std::array<float, 2>{} &&
               read_fx_meters(*app_).true_peak_dbtp <= -69.9f;
    }));
    const std::uint64_t stood_at = playhead_frame(*app_);

    ASSERT_EQ(pactl({"suspend-sink", "q_out48", "0"}), 0);
    ASSERT_TRUE(eventually([&] {
        frame();
        return app_->status.text == "Output Quillet_Test_Out_48k resumed.";
    })) << app_->status.text;
    EXPECT_FALSE(app_->status.is_error);
    EXPECT_TRUE(eventually([&] { return playhead_frame(*app_) > stood_at + 4800; }));
}

// A take that fails at once, on a full disk (the data folder's, where takes
// live, and the temporary folder's, where they would go without it): the error
// is the status, and there is no clip of no frames, no undo step for it and no
// file left on the disk.
TEST_F(AudioApp, ATakeThatFailsAtOnceAddsNothing) {
    TempDir small;
    if (mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        const fs::path& path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small.path()};
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    ScopedEnv full_data("XDG_DATA_HOME", small.path().string());
    ScopedEnv full_temp("TMPDIR", small.path().string());

    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording) << app_->status.text;
    const std::size_t undo_steps = app_->project.undo_stack.size();
    ASSERT_TRUE(eventually([&] {
        frame();
        return !app_->audio.recording;
    }));
    EXPECT_EQ(app_->status.text, "Recording error: the disk is full");
    EXPECT_TRUE(app_->status.is_error);
    ASSERT_EQ(app_->project.tracks.size(), 1u);
    EXPECT_TRUE(app_->project.tracks[0].clips.empty());
    EXPECT_EQ(app_->project.undo_stack.size(), undo_steps);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(small.path())) {
        if (!entry.is_directory())
            left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
}

// The data folder cannot hold takes (a file stands where its takes folder
// belongs): the take records into the temporary folder, and its start says so
// on the status line as a warning, in the interface's language.
TEST_F(AudioApp, ATakeInTheTemporaryFolderSaysSoAtItsStart) {
    TempDir data;
    const fs::path temp = data / "tmp";
    fs::create_directories(data / "quillet");
    fs::create_directories(temp);
    std::ofstream(data / "quillet" / "takes") << "not a folder";
    for (const Language language : {Language::English, Language::Vietnamese}) {
        SCOPED_TRACE(language_code(language));
        start();
        ASSERT_TRUE(app_->audio.engine) << app_->status.text;
        app_->language = language;
        ScopedEnv unusable_data("XDG_DATA_HOME", data.path().string());
        ScopedEnv temp_folder("TMPDIR", temp.string());
        start_recording(*app_);
        ASSERT_TRUE(app_->audio.recording) << app_->status.text;
        EXPECT_EQ(app_->status.text,
                  std::string(texts::kRecordingStarted(language)) + " " +
                      texts::kRecordingInTemporaryFolder.format(language, temp.string()));
        EXPECT_TRUE(app_->status.is_error);
        std::size_t takes = 0;
        for (const auto& entry : fs::directory_iterator(temp))
            takes += entry.path().extension() == ".sf32";
        EXPECT_EQ(takes, 1u);
        stop_recording(*app_);
        app_.reset();
    }
}

// The chosen microphone unplugged: R records from the default input, and the
// status line names it.
TEST_F(AudioApp, RecordingFromAFallbackInputNamesIt) {
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    app_->audio.input_device_name = "Quillet_Test_Quad";
    const std::string module = module_index("sink_name=q_quad_feed ");
    ASSERT_FALSE(module.empty());
    ASSERT_EQ(pactl({"unload-module", module}), 0);
    ASSERT_TRUE(eventually([&] {
        const auto inputs = list_input_devices(*app_);
        return std::none_of(inputs.begin(), inputs.end(),
                            [](const AudioDeviceInfo& d) { return d.name == "Quillet_Test_Quad"; });
    }));

    start_recording(*app_);
    ASSERT_TRUE(app_->audio.recording) << app_->status.text;
    EXPECT_EQ(app_->status.text,
              "Recording from Quillet_Test_Mic to disk (.sf32): the chosen input "
              "Quillet_Test_Quad is not connected.");
    EXPECT_FALSE(app_->status.is_error);
    stop_recording(*app_);

    // The chosen input back: the usual text.
    app_->audio.input_device_name = "Quillet_Test_Mic";
    start_recording(*app_);
    EXPECT_EQ(app_->status.text, "Recording from Microphone to disk (.sf32)...");
    stop_recording(*app_);
}

// The microphone of a running take unplugged: the take ends, keeps what was
// recorded, and the status line names the device in the interface's language.
TEST_F(AudioApp, ATakeWhoseInputGoesAwayNamesItInTheInterfaceLanguage) {
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    struct Case {
        Language language;
        const char* status;
    };
    const Case cases[] = {
        {Language::English,
         "Recording error: the input device 'Quillet_Test_Quad' was removed or stopped"},
        {Language::Japanese,
         "録音エラー: 入力デバイス「Quillet_Test_Quad」が取り外されたか停止しました"},
    };
    for (const Case& c : cases) {
        app_->language = c.language;
        // The server's four-channel source, plugged in again after the first case.
        if (module_index("sink_name=q_quad_feed ").empty()) {
            ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=q_quad_feed",
                             "format=float32le", "rate=48000", "channels=4",
                             "channel_map=front-left,front-right,rear-left,rear-right"}),
                      0);
            ASSERT_EQ(pactl({"load-module", "module-remap-source", "master=q_quad_feed.monitor",
                             "source_name=q_quad", "channels=4",
                             "channel_map=front-left,front-right,rear-left,rear-right",
                             "source_properties=device.description=Quillet_Test_Quad"}),
                      0);
        }
        app_->audio.input_device_name = "Quillet_Test_Quad";
        start_recording(*app_);
        ASSERT_TRUE(app_->audio.recording) << app_->status.text;
        ASSERT_TRUE(eventually(
            [&] { return app_->audio.recording->shared->frames_written.load() > 2400; }));
        const std::string module = module_index("sink_name=q_quad_feed ");
        ASSERT_FALSE(module.empty());
        ASSERT_EQ(pactl({"unload-module", module}), 0);
        ASSERT_TRUE(eventually([&] {
            frame();
            return !app_->audio.recording;
        }));
        EXPECT_EQ(app_->status.text, c.status);
        EXPECT_TRUE(app_->status.is_error);
        ASSERT_FALSE(app_->project.tracks.empty());
        EXPECT_FALSE(app_->project.tracks.back().clips.empty());
    }
}

// The Audio Devices dialog on the server's four-channel source and on an
// eight-channel one: every channel chip lies inside the dialog (they wrap into
// further lines) and a click on each picks it; "Refresh" and "Test Sound" lie
// side by side, and each click runs its own button.
TEST_F(AudioApp, DeviceDialogChipsWrapAndButtonsStandApart) {
    ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=q_oct_feed", "format=float32le",
                     "rate=48000", "channels=8"}),
              0);
    ASSERT_EQ(pactl({"load-module", "module-remap-source", "master=q_oct_feed.monitor",
                     "source_name=q_oct", "channels=8",
                     "source_properties=device.description=Quillet_Test_Oct"}),
              0);
    start();
    ASSERT_TRUE(app_->audio.engine) << app_->status.text;
    run_command(*app_, *gui_, Command{CommandKind::OpenAudioDevices, 0});
    auto frame = [&](std::optional<gui::Vec2> pointer, bool down) {
        gui::FrameInput input;
        input.pointer = pointer;
        input.button_down[0] = down;
        input.frame_seconds = 1.0f / 60.0f;
        gui_->begin_frame(input, {1400, 860}, false);
        quillet::ui::update(*app_, *gui_);
        gui_->end_frame();
    };
    auto click = [&](gui::Vec2 at) {
        for (bool down : {false, false, true, false})
            frame(at, down);
    };
    auto placed = [&](std::string_view prefix) {
        std::vector<gui::Rect> out;
        for (const auto& [name, rect] : app_->modal_placed) {
            if (name.rfind(prefix, 0) == 0)
                out.push_back(rect);
        }
        return out;
    };

    for (int i = 0; i < 4; ++i)
        frame(std::nullopt, false);
    const std::vector<gui::Rect> test = placed("test_sound");
    const std::vector<gui::Rect> refresh = placed("refresh");
    ASSERT_EQ(test.size(), 1u);
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_LT(refresh[0].max.x, test[0].min.x);

    ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=q_late",
                     "sink_properties=device.description=Quillet_Late"}),
              0);
    click(refresh[0].center());
    const auto& dialog = std::get<AudioDevicesModal>(*app_->pending_modal);
    EXPECT_TRUE(std::any_of(dialog.outputs.begin(), dialog.outputs.end(),
                            [](const AudioDeviceInfo& d) { return d.name == "Quillet_Late"; }));
    // The new device's row makes the dialog taller: it settles on its new
    // place before the next click.
    for (int i = 0; i < 3; ++i)
        frame(std::nullopt, false);
    app_->status = {"before", false};
    click(placed("test_sound").at(0).center());
    EXPECT_EQ(app_->status.text, "Playing L → R test chime on Quillet_Test_Out_48k…");

    struct Case {
        const char* device;
        std::uint16_t channels;
    };
    for (const Case& c : {Case{"Quillet_Test_Quad", 4}, Case{"Quillet_Test_Oct", 8}}) {
        SCOPED_TRACE(c.device);
        app_->audio.input_device_name = c.device;
        for (int i = 0; i < 4; ++i)
            frame(std::nullopt, false);
        const std::vector<InputChannelChip> want = input_channel_chips(c.channels);
        const std::vector<gui::Rect> chips = placed("channel_");
        // The dialog's right edge is where its right-aligned buttons end.
        const float right_edge = placed("test_sound").at(0).max.x;
        ASSERT_EQ(chips.size(), want.size());
        for (std::size_t i = 0; i < chips.size(); ++i) {
            SCOPED_TRACE(want[i].text);
            EXPECT_LE(chips[i].max.x, right_edge);
            click(chips[i].center());
            EXPECT_EQ(app_->audio.input_channel_mode, want[i].mode);
            if (want[i].mode != engine::InputChannelMode::Default) {
                EXPECT_EQ(app_->audio.input_channel_index, want[i].index);
            }
        }
    }
}
