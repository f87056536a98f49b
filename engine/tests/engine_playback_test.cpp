// The engine through the real sound server: what reaches a null sink is
// captured from its monitor with parec and compared with the mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine_server_fixture.hpp"
#include "mix_fixtures.hpp"
#include "mixer_state.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/mixer_thread.hpp"

using namespace std::chrono_literals;
using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

namespace {

// parec on a monitor for as long as the object lives; raw float32 frames.
class Capture {
  public:
    Capture(const std::string& address, const std::string& source, unsigned rate)
        : path_((dir_ / "capture.raw").string()) {
        pid_ = quillet::testing::spawn_tool_quietly(
            {"parec", "-s", address, "--raw", "--latency-msec=20", "-d", source,
             "--format=float32le", "--rate=" + std::to_string(rate), "--channels=2", path_});
    }
    ~Capture() { stop(); }
    std::size_t frames() const {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path_, ec);
        return ec ? 0 : static_cast<std::size_t>(bytes / (2 * sizeof(float)));
    }
    // Waits until `more` frames beyond the current count have arrived.
    bool wait_for_more(std::size_t more, std::chrono::milliseconds timeout = 10s) {
        const std::size_t target = frames() + more;
        return eventually([&] { return frames() >= target; }, timeout);
    }
    std::vector<float> finish() {
        stop();
        return read_floats(path_);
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
    quillet::testing::TempDir dir_;
    std::string path_;
    int pid_ = -1;
};

void play(EngineShared& s) {
    s.render_from.store(s.position.load(std::memory_order_acquire), std::memory_order_release);
    s.seek_generation.fetch_add(1, std::memory_order_acq_rel);
    s.playing.store(true, std::memory_order_release);
    wake_mixer(s);
}

void seek(EngineShared& s, std::uint64_t frame) {
    s.position.store(frame, std::memory_order_release);
    s.render_from.store(frame, std::memory_order_release);
    s.seek_generation.fetch_add(1, std::memory_order_acq_rel);
    wake_mixer(s);
}

// The interleaved stereo mix of one plain track over [from, to).
std::vector<float> track_mix(const core::Track& track, std::uint64_t from, std::uint64_t to) {
    std::vector<float> l(to - from), r(to - from), out(2 * (to - from));
    core::render_clips(track.clips, from, l, r);
    for (std::size_t i = 0; i < l.size(); ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
    return out;
}

bool silent(const std::vector<float>& samples, std::size_t first_frame, std::size_t frames) {
    for (std::size_t s = 2 * first_frame; s < 2 * (first_frame + frames) && s < samples.size(); ++s)
        if (samples[s] != 0.0f)
            return false;
    return true;
}

}  // namespace

// Play a range; the sink hears the mix of the range sample for sample, faded in
// over its first 64 frames, through its last frame and no further, once; then
// the transport stops by itself with the playhead on the range end.
TEST_F(EngineServerTest, PlaysTheMixSampleExactThroughTheRangeEnd) {
    struct Case {
        std::uint32_t rate;
        const char* device;
        const char* monitor;
    };
    for (const Case& c : {Case{48000, "Quillet_Test_Out_48k", "q_out48.monitor"},
                          Case{44100, "Quillet_Test_Out_44k", "q_out44.monitor"}}) {
        SCOPED_TRACE(c.device);
        core::Project p(c.rate);
        auto asset = make_asset(c.rate, c.rate,
                                [](std::uint64_t i, int ch) { return fixture_noise(i, ch, 0.3f); });
        add_track(p, {make_clip(asset, 0, c.rate)});
        const std::uint64_t from = c.rate / 20;
        const std::uint64_t to = c.rate / 2;
        p.play_range = core::FrameRange{from, to};

        auto engine = Engine::create(p, std::string(c.device), nullptr, host_);
        ASSERT_TRUE(engine) << engine.error().display();
        EXPECT_EQ((*engine)->device_name, c.device);
        EXPECT_EQ((*engine)->device_rate, c.rate);
        EngineShared& s = *(*engine)->shared;

        const auto body = track_mix(p.tracks[0], from + kFadeInFrames, to);
        // A machine too loaded to keep up shows as underruns, or as a gap the
        // server or parec made; such a take is played again (at most three
        // tries), so only a fault that repeats fails.
        std::vector<float> samples;
        std::vector<std::size_t> found;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::uint64_t underruns_before = s.underrun_frames.load();
            Capture capture(address_, c.monitor, c.rate);
            ASSERT_TRUE(capture.wait_for_more(1));  // the sink is rendering
            s.position.store(from);
            play(s);
            ASSERT_TRUE(eventually([&] { return !s.playing.load(); }));
            EXPECT_EQ(s.position.load(), to);
            ASSERT_TRUE(capture.wait_for_more(c.rate / 4));
            samples = capture.finish();
            const std::uint64_t underruns = s.underrun_frames.load() - underruns_before;
            found = find_signal(samples, body);
            if (underruns == 0 && found.size() == 1)
                break;
            std::cerr << "try " << attempt + 1 << ": " << underruns << " underruns, "
                      << found.size() << " whole copies in " << samples.size() / 2
                      << " frames; playing again\n";
        }
        engine->reset();
        ASSERT_EQ(found.size(), 1u) << samples.size() / 2 << " frames captured";
        const std::size_t at = found[0];
        ASSERT_GE(at, kFadeInFrames);
        // The fade: the first frame silent, the others a rising share of the mix.
        const auto head = track_mix(p.tracks[0], from, from + kFadeInFrames);
        for (std::size_t k = 0; k < kFadeInFrames; ++k) {
            const float f = 1.0f - static_cast<float>(kFadeInFrames - k) / kFadeInFrames;
            EXPECT_NEAR(samples[2 * (at - kFadeInFrames + k)], head[2 * k] * f, 1e-6f) << k;
        }
        EXPECT_TRUE(silent(samples, at - kFadeInFrames - 100, 100));
        // After the range's last frame nothing more: no tail, no repeat.
        const std::size_t after = at + (to - from - kFadeInFrames);
        EXPECT_GE(samples.size() / 2, after + c.rate / 8);
        EXPECT_TRUE(silent(samples, after, samples.size() / 2 - after));
    }
}

// Seeks and pauses while playing never count an underrun; a restart while
// playing resumes on the new device at the playhead; a name no device has
// opens the server's default output.
TEST_F(EngineServerTest, SeekPauseAndRestartWhilePlaying) {
    core::Project p(48000);
    auto asset = make_asset(96000, 48000,
                            [](std::uint64_t i, int ch) { return fixture_noise(i, ch, 0.2f); });
    add_track(p, {make_clip(asset, 0, 96000)});
    auto created = Engine::create(p, std::string("Quillet_Test_Out_48k"), nullptr, host_);
    ASSERT_TRUE(created) << created.error().display();
    Engine& engine = **created;
    EngineShared& s = *engine.shared;

    // One pass of seeks and a pause; the underruns it counted. A machine too
    // loaded to keep up underruns for real, so a clean pass of three will do.
    auto pass = [&]() -> std::uint64_t {
        const std::uint64_t underruns_before = s.underrun_frames.load();
        seek(s, 0);
        play(s);
        EXPECT_TRUE(eventually([&] { return s.position.load() > 1000; }));
        seek(s, 60000);
        EXPECT_TRUE(eventually([&] { return s.position.load() > 61000; }));
        seek(s, 20000);
        EXPECT_TRUE(eventually([&] {
            const auto pos = s.position.load();
            return pos > 21000 && pos < 60000;
        }));
        s.playing.store(false);  // pause
        std::this_thread::sleep_for(100ms);
        const std::uint64_t paused_at = s.position.load();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(s.position.load(), paused_at);
        play(s);
        EXPECT_TRUE(eventually([&] { return s.position.load() > paused_at + 1000; }));
        return s.underrun_frames.load() - underruns_before;
    };
    std::uint64_t underruns = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        underruns = pass();
        if (underruns == 0 || HasFailure())
            break;
    }
    EXPECT_EQ(underruns, 0u);

    const std::uint64_t before = s.position.load();
    ASSERT_TRUE(engine.restart_output(std::string("Quillet_Test_Out_44k")));
    EXPECT_EQ(engine.device_name, "Quillet_Test_Out_44k");
    EXPECT_EQ(engine.device_rate, 44100u);
    EXPECT_TRUE(s.playing.load());
    ASSERT_TRUE(eventually([&] { return s.position.load() > before + 1000; }));
    EXPECT_LT(s.position.load(), before + 48000);

    ASSERT_TRUE(engine.restart_output(std::string("No Such Device")));
    EXPECT_EQ(engine.device_name, "Quillet_Test_Out_48k");

    // Stopped, a restart stays stopped.
    engine.stop();
    EXPECT_FALSE(engine.running());
    ASSERT_TRUE(engine.restart_output(std::nullopt));
    EXPECT_FALSE(s.playing.load());
}

// Removing the device in use is a stream error; the engine restarts on the
// default, and without any output device the error says so.
TEST_F(EngineServerTest, RemovedDeviceIsAStreamErrorTheEngineRecoversFrom) {
    core::Project p(48000);
    auto created = Engine::create(p, std::string("Quillet_Test_Out_44k"), nullptr, host_);
    ASSERT_TRUE(created) << created.error().display();
    Engine& engine = **created;
    EXPECT_FALSE(engine.shared->stream_error.load());
    unload_module("sink_name=q_out44 ");
    ASSERT_TRUE(eventually([&] { return engine.shared->stream_error.load(); }));
    ASSERT_TRUE(engine.restart_output(std::string("Quillet_Test_Out_44k")));
    EXPECT_FALSE(engine.shared->stream_error.load());
    EXPECT_EQ(engine.device_name, "Quillet_Test_Out_48k");

    for (const char* sink :
         {"sink_name=q_out48 ", "sink_name=q_mic_feed ", "sink_name=q_quad_feed "})
        unload_module(sink);
    auto failed = engine.restart_output(std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "No PulseAudio output device available");
    EXPECT_FALSE(engine.running());
}

// The sink suspended in the middle of playback (pactl suspend-sink): the
// stream says so, the playhead stands, the output meters fall although no
// output callback comes; resumed, playback goes on from where it stood.
TEST_F(EngineServerTest, SuspendedDeviceIsReportedAndResumesPlayback) {
    core::Project p(48000);
    auto asset = make_asset(20 * 48000, 48000,
                            [](std::uint64_t i, int ch) { return fixture_noise(i, ch, 0.5f); });
    add_track(p, {make_clip(asset, 0, 20 * 48000)});
    auto created = Engine::create(p, std::string("Quillet_Test_Out_48k"), nullptr, host_);
    ASSERT_TRUE(created) << created.error().display();
    EngineShared& s = *(*created)->shared;
    EXPECT_FALSE(s.output_suspended.load());
    play(s);
    ASSERT_TRUE(eventually([&] { return s.position.load() > 4800 && s.out_peak_l.load() > 0.1f; }));

    ASSERT_EQ(pactl(address_, {"suspend-sink", "q_out48", "1"}), 0);
    ASSERT_TRUE(eventually([&] { return s.output_suspended.load(); }));
    ASSERT_TRUE(eventually([&] {
        return s.out_peak_l.load() == 0.0f && s.out_peak_r.load() == 0.0f &&
               s.out_rms_l.load() == 0.0f && s.out_rms_r.load() == 0.0f;
    })) << s.out_peak_l.load();
    const std::uint64_t stood_at = s.position.load();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(s.position.load(), stood_at);
    EXPECT_TRUE(s.playing.load());

    ASSERT_EQ(pactl(address_, {"suspend-sink", "q_out48", "0"}), 0);
    ASSERT_TRUE(eventually([&] { return !s.output_suspended.load(); }));
    ASSERT_TRUE(eventually([&] { return s.position.load() > stood_at + 4800; }));
    EXPECT_LT(s.position.load(), stood_at + 5 * 48000);
    EXPECT_TRUE(eventually([&] { return s.out_peak_l.load() > 0.1f; }));
}
