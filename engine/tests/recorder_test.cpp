#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <numbers>
#include <thread>

#include "engine_server_fixture.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/testing/counted_signal.hpp"
#include "quillet/testing/counted_take.hpp"
#include "quillet/testing/tools.hpp"

using namespace std::chrono_literals;
using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

// Which device channels a recording takes, per mode, index and device.
TEST(Recorder, ChannelChoiceTable) {
    struct Case {
        InputChannelMode mode;
        std::uint16_t index;
        std::uint16_t device_channels;
        std::uint16_t recorded;
        PickedChannels picked;
    };
    const Case cases[] = {
        {InputChannelMode::Default, 0, 1, 1, {0, 0}}, {InputChannelMode::Single, 3, 1, 1, {0, 0}},
        {InputChannelMode::Pair, 3, 1, 1, {0, 0}},    {InputChannelMode::Default, 5, 4, 2, {0, 1}},
        {InputChannelMode::Single, 2, 4, 1, {2, 2}},  {InputChannelMode::Single, 9, 4, 1, {3, 3}},
        {InputChannelMode::Pair, 1, 4, 2, {1, 2}},    {InputChannelMode::Pair, 3, 4, 2, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.mode) << " index " << c.index << " of " << c.device_channels);
        EXPECT_EQ(recorded_channels(c.mode, c.device_channels), c.recorded);
        const PickedChannels p = picked_channels(c.mode, c.index, c.device_channels);
        EXPECT_EQ(p.first, c.picked.first);
        if (c.recorded == 2) {
            EXPECT_EQ(p.second, c.picked.second);
        }
    }
}

// A full input ring drops whole frames, counted, so left stays left for the
// rest of the take, even with a ring of an odd number of samples.
TEST(Recorder, FullRingDropsWholeFrames) {
    auto shared = std::make_shared<RecorderShared>();
    auto [producer, consumer] = SpscRing<float>::create(7);
    InputCallbackState state;
    state.shared = shared;
    state.ring = std::move(producer);
    state.device_channels = 3;
    state.channels = 2;
    // Frame k: left = k, right = -k, third channel ignored.
    std::vector<float> in;
    for (int k = 1; k <= 6; ++k)
        in.insert(in.end(), {float(k), float(-k), 99.0f});
    input_callback(state, in);
    EXPECT_EQ(shared->dropped_frames.load(), 3u);
    EXPECT_EQ(shared->input_peak.load(), 6.0f);
    std::vector<float> got;
    while (auto v = consumer.pop())
        got.push_back(*v);
    EXPECT_EQ(got, (std::vector<float>{1, -1, 2, -2, 3, -3}));
    input_callback(state, std::span<const float>(in).subspan(0, 6));
    while (auto v = consumer.pop())
        got.push_back(*v);
    EXPECT_EQ(got, (std::vector<float>{1, -1, 2, -2, 3, -3, 1, -1, 2, -2}));
    // A buffer shorter than one frame has no frames.
    input_callback(state, std::span<const float>(in).subspan(0, 2));
    EXPECT_EQ(shared->input_peak.load(), 0.0f);
}

namespace {

// Plays `samples` (interleaved, `channels` each) into `sink` with pacat.
int pacat(const std::string& address, const std::string& sink, unsigned rate, unsigned channels,
          const std::vector<float>& samples) {
    quillet::testing::TempDir dir;
    const std::string path = (dir / "play.raw").string();
    write_floats(path, samples);
    return quillet::testing::run_tool_quietly(
        {"pacat", "-s", address, "--raw", "-d", sink, "--format=float32le",
         "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels), path});
}

class RecorderServerTest : public EngineServerTest {
  protected:
    void SetUp() override {
        EngineServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        audio_.host = host_;
    }
    void TearDown() override {
        audio_.recording.reset();
        EngineServerTest::TearDown();
    }
    std::uint64_t frames_written() const { return audio_.recording->shared->frames_written.load(); }
    AudioSystem audio_;
};

}  // namespace

// What is played into the sink feeding the microphone lands in the take sample
// for sample, at the track and start frame given, and all of it is on the
// disk once the take's last sync has ended.
TEST_F(RecorderServerTest, RecordsWhatReachesTheMicrophone) {
    audio_.input_device_name = "Quillet_Test_Mic";
    ASSERT_TRUE(begin_recording(audio_, 7, 1234, 48000));
    const std::shared_ptr<RecorderShared> shared = audio_.recording->shared;
    ASSERT_TRUE(eventually([&] { return frames_written() > 0; }));
    const auto noise = stereo_noise(0, 24000);
    ASSERT_EQ(pacat(address_, "q_mic_feed", 48000, 2, noise), 0);
    const std::uint64_t after = frames_written();
    ASSERT_TRUE(eventually([&] { return frames_written() > after + 4800; }));
    auto done = finish_recording(audio_);
    ASSERT_TRUE(done) << done.error().display();
    ASSERT_TRUE(*done);
    const FinishedRecording& take = **done;
    EXPECT_EQ(take.track_id, 7u);
    EXPECT_EQ(take.start_frame, 1234u);
    EXPECT_FALSE(take.error) << take.error->display();
    EXPECT_EQ(take.asset->sample_rate(), 48000u);
    EXPECT_EQ(take.asset->channels(), 2u);
    const std::vector<float> samples(take.asset->samples().begin(), take.asset->samples().end());
    EXPECT_EQ(find_signal(samples, noise).size(), 1u) << samples.size() / 2 << " frames";
    EXPECT_FALSE(audio_.recording);
    std::vector<SyncedTake> synced;
    ASSERT_TRUE(eventually([&] {
        synced = collect_synced_takes(audio_);
        return !synced.empty();
    }));
    EXPECT_FALSE(synced[0].error) << synced[0].error->display();
    EXPECT_EQ(synced[0].frames_on_disk, take.asset->frames());
    EXPECT_EQ(shared->frames_on_disk.load(), take.asset->frames());
}

// Stopping a take never waits for the disk. Every sync of the take is held up,
// as a slow disk holds it, until the test lets the disk answer; the take is
// stopped while a sync waits. The take is handed over whole at once, with its
// last sync still under way, and counts as on the disk only once that sync
// has ended: collected by the interface, or waited for when the program ends
// (the audio record drops it).
TEST_F(RecorderServerTest, StoppingATakeLeavesItsLastSyncToEndApart) {
    audio_.input_device_name = "Quillet_Test_Mic";
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "collected");
        ASSERT_TRUE(begin_recording(audio_, 1, 0, 48000));
        const std::shared_ptr<RecorderShared> shared = audio_.recording->shared;
        // Longer than the test runs: only the test ends the waits.
        shared->simulated_sync_wait_ms.store(600'000);
        // Past the first sync's start (kTakeSyncInterval).
        ASSERT_TRUE(eventually([&] { return frames_written() > 5 * 48000 / 2; }));
        auto done = finish_recording(audio_);
        ASSERT_TRUE(done && *done);
        const FinishedRecording& take = **done;
        EXPECT_FALSE(take.error) << take.error->display();
        EXPECT_EQ(take.asset->frames(), shared->frames_written.load());
        ASSERT_EQ(audio_.syncing_takes.size(), 1u);
        EXPECT_TRUE(collect_synced_takes(audio_).empty())
            << "the stop waited for the take's last sync";
        EXPECT_LT(shared->frames_on_disk.load(), take.asset->frames());
        ASSERT_EQ(audio_.syncing_takes.size(), 1u);

        if (dropped) {
            std::thread ending([&] { audio_.syncing_takes.clear(); });
            shared->simulated_sync_wait_ms.store(0);
            ending.join();
        } else {
            shared->simulated_sync_wait_ms.store(0);
            std::vector<SyncedTake> synced;
            ASSERT_TRUE(eventually([&] {
                synced = collect_synced_takes(audio_);
                return !synced.empty();
            }));
            EXPECT_FALSE(synced[0].error) << synced[0].error->display();
            EXPECT_EQ(synced[0].frames_on_disk, take.asset->frames());
            EXPECT_TRUE(audio_.syncing_takes.empty());
        }
        EXPECT_EQ(shared->frames_on_disk.load(), take.asset->frames());
    }
}

// A 44.1 kHz microphone into a 48 kHz project goes through the rate converter:
// a 1 kHz tone stays 1 kHz at the project's rate.
TEST_F(RecorderServerTest, ConvertsTheDeviceRateToTheProjectRate) {
    audio_.input_device_name = "Quillet_Test_Mic_44k";
    ASSERT_TRUE(begin_recording(audio_, 1, 0, 48000));
    ASSERT_TRUE(eventually([&] { return frames_written() > 0; }));
    std::vector<float> tone(2 * 22050);
    for (std::size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0));
    ASSERT_EQ(pacat(address_, "q_out44", 44100, 2, tone), 0);
    const std::uint64_t after = frames_written();
    ASSERT_TRUE(eventually([&] { return frames_written() > after + 4800; }));
    auto done = finish_recording(audio_);
    ASSERT_TRUE(done && *done);
    const auto& asset = (*done)->asset;
    EXPECT_EQ(asset->sample_rate(), 48000u);
    // Rising zero crossings of the left channel where it is loud, leaving out
    // the first and last few around the tone's abrupt edges.
    const auto s = asset->samples();
    std::vector<std::size_t> crossings;
    for (std::size_t i = 1; i + 12 < s.size() / 2; ++i) {
        if (s[2 * (i - 1)] < 0.0f && s[2 * i] >= 0.0f && std::abs(s[2 * (i + 12)]) > 0.3f)
            crossings.push_back(i);
    }
    ASSERT_GT(crossings.size(), 400u);
    const std::size_t first = crossings[10];
    const std::size_t last = crossings[crossings.size() - 11];
    const double hz =
        48000.0 * static_cast<double>(crossings.size() - 21) / static_cast<double>(last - first);
    EXPECT_NEAR(hz, 1000.0, 2.0);
}

// The input device going away ends the take with its error and keeps what was
// recorded until then.
TEST_F(RecorderServerTest, RemovedInputDeviceKeepsTheTake) {
    audio_.input_device_name = "Quillet_Test_Quad";
    audio_.input_channel_mode = InputChannelMode::Pair;
    audio_.input_channel_index = 2;
    ASSERT_TRUE(begin_recording(audio_, 1, 0, 48000));
    ASSERT_TRUE(eventually([&] { return frames_written() > 2400; }));
    EXPECT_FALSE(recording_failed(audio_));
    unload_module("sink_name=q_quad_feed ");
    ASSERT_TRUE(eventually([&] { return recording_failed(audio_); }));
    auto done = finish_recording(audio_);
    ASSERT_TRUE(done && *done);
    ASSERT_TRUE((*done)->error);
    EXPECT_EQ((*done)->error->kind, EngineErrorKind::InputDeviceLost);
    // The device is named apart from the server's text, for the interface's words.
    EXPECT_EQ((*done)->error->device, "Quillet_Test_Quad");
    EXPECT_NE((*done)->error->text.find("Quillet_Test_Quad"), std::string::npos)
        << (*done)->error->text;
    EXPECT_GE((*done)->asset->frames(), 2400u);
    EXPECT_EQ((*done)->asset->channels(), 2u);
}

// A full disk ends the take with the write error; the frames that reached the
// disk are the take.
TEST_F(RecorderServerTest, WriteFailureKeepsWhatReachedTheDisk) {
    audio_.input_device_name = "Quillet_Test_Mic";
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 200000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_TRUE(begin_recording(audio_, 1, 0, 48000));
    const bool failed = eventually([&] { return recording_failed(audio_); });
    auto done = finish_recording(audio_);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(failed);
    ASSERT_TRUE(done) << done.error().display();
    ASSERT_TRUE(*done);
    ASSERT_TRUE((*done)->error);
    EXPECT_EQ((*done)->error->kind, EngineErrorKind::Core);
    EXPECT_GT((*done)->asset->frames(), 0u);
    EXPECT_LE((*done)->asset->frames() * 8, 200000u);
}

namespace {

// The real device layer, whose input streams hold up their callback thread
// once when asked: as a program stopped for that long, it takes nothing from
// the server meanwhile.
class StallingInputHost : public AudioHost {
  public:
    explicit StallingInputHost(std::shared_ptr<AudioHost> real) : real_(std::move(real)) {}
    DeviceResult<std::vector<AudioDeviceInfo>> list_devices(DeviceDirection d) override {
        return real_->list_devices(d);
    }
    DeviceResult<AudioDeviceInfo> default_device(DeviceDirection d) override {
        return real_->default_device(d);
    }
    DeviceResult<std::unique_ptr<AudioStream>> open_output_stream(
        const StreamRequest& request, std::unique_ptr<OutputStreamCallbacks> callbacks) override {
        return real_->open_output_stream(request, std::move(callbacks));
    }
    DeviceResult<std::unique_ptr<AudioStream>> open_input_stream(
        const StreamRequest& request, std::unique_ptr<InputStreamCallbacks> callbacks) override {
        struct Stalling final : InputStreamCallbacks {
            Stalling(std::unique_ptr<InputStreamCallbacks> inner, StallingInputHost& host)
                : inner(std::move(inner)), host(host) {}
            void capture(std::span<const float> in, std::uint16_t channels) noexcept override {
                const std::size_t frames = in.size() / std::max<std::uint16_t>(channels, 1);
                host.captured_frames.fetch_add(frames);
                if (std::any_of(in.begin(), in.end(), [](float v) { return v != 0.0f; }))
                    host.heard_frames.fetch_add(frames);
                if (host.heard_frames.load() < host.stall_after_heard_frames.load())
                    return inner->capture(in, channels);
                if (const auto ms = host.stall_ms.exchange(0); ms != 0) {
                    host.captured_before_stall.store(host.captured_frames.load() - frames);
                    host.stall_began.store(true);
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    host.stall_ended.store(true);
                }
                inner->capture(in, channels);
            }
            void stream_error(std::string_view text) noexcept override {
                inner->stream_error(text);
            }
            void server_overflow() noexcept override { inner->server_overflow(); }
            void suspended(bool is_suspended) noexcept override { inner->suspended(is_suspended); }
            std::unique_ptr<InputStreamCallbacks> inner;
            StallingInputHost& host;
        };
        return real_->open_input_stream(request,
                                        std::make_unique<Stalling>(std::move(callbacks), *this));
    }
    // The next capture sleeps this long first, once the input has passed
    // `stall_after_heard_frames` frames of blocks that are not silent.
    std::atomic<std::uint32_t> stall_ms{0};
    std::atomic<std::uint64_t> stall_after_heard_frames{0};
    std::atomic<std::uint64_t> heard_frames{0};
    // All frames the input passed, and those before the stall.
    std::atomic<std::uint64_t> captured_frames{0};
    std::atomic<std::uint64_t> captured_before_stall{0};
    std::atomic<bool> stall_began{false};
    std::atomic<bool> stall_ended{false};

  private:
    std::shared_ptr<AudioHost> real_;
};

}  // namespace

// The program stops in the middle of a take (its input stream's thread held
// up, as SIGSTOP, a debugger or a swapping machine would hold it) while a
// counted signal plays into the microphone; its recorder thread gets going
// only half a second after the stream does, as on a busy machine. A stop within
// what the server keeps for a late client (2 s) costs no frame and tells no
// hole: all of it arrives at once after the stop and the input ring holds it.
// A longer stop loses what the server could not keep, about a second of a
// 3 s stop, told as the hole it is, within a few milliseconds of the frames
// missing in the take; the take goes on after it. So is a loss told when the
// take ends as soon as what the server kept has arrived after the stop, and
// one at the very start of the take, a quarter of a second after the signal
// reached it.
TEST_F(RecorderServerTest, AProgramStoppedLosesOnlyWhatTheServerCouldNotKeep) {
    struct Case {
        const char* name;
        std::uint32_t stop_ms;
        bool loses;
        bool at_the_start = false;
        bool ended_at_once = false;
    };
    const Case cases[] = {
        {"a stop within the backlog", 1500, false},
        {"a stop longer than the backlog", 3000, true},
        {"a stop longer than the backlog, the take ended at once", 3500, true, false, true},
        {"a stop at the very start of the take", 3500, true, true, false},
    };
    constexpr std::uint32_t kRate = 48000;
    constexpr std::uint32_t kRecorderLateMs = 500;
    // What the server keeps for a late client.
    constexpr double kBacklog = 2.0;
    // Longer than any take below: the signal plays on until the take ends.
    std::vector<float> signal(2 * 20 * kRate);
    for (std::size_t n = 0; n < signal.size() / 2; ++n)
        quillet::testing::counted_frame(n, signal[2 * n], signal[2 * n + 1]);
    quillet::testing::TempDir dir;
    const std::string signal_path = (dir / "counted.raw").string();
    write_floats(signal_path, signal);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stalling = std::make_shared<StallingInputHost>(host_);
        audio_.host = stalling;
        audio_.input_device_name = "Quillet_Test_Mic";
        if (c.at_the_start) {
            stalling->stall_after_heard_frames.store(kRate / 4);
            stalling->stall_ms.store(c.stop_ms);
        }
        ASSERT_TRUE(begin_recording(audio_, 1, 0, kRate));
        const std::shared_ptr<RecorderShared> shared = audio_.recording->shared;
        struct Feed {
            int pid;
            ~Feed() {
                if (pid > 0) {
                    ::kill(pid, SIGTERM);
                    ::waitpid(pid, nullptr, 0);
                }
            }
        } feed{quillet::testing::spawn_tool_quietly({"pacat", "-s", address_, "--raw", "-d",
                                                     "q_mic_feed", "--format=float32le",
                                                     "--rate=48000", "--channels=2", signal_path})};
        ASSERT_GT(feed.pid, 0);
        if (c.at_the_start) {
            ASSERT_TRUE(eventually([&] { return stalling->stall_began.load(); }));
            shared->simulated_recorder_stall_ms.store(c.stop_ms + kRecorderLateMs);
        } else {
            // Past the start, where the watch has found the input's pace.
            ASSERT_TRUE(eventually([&] { return frames_written() >= 2 * kRate; }));
            shared->simulated_recorder_stall_ms.store(c.stop_ms + kRecorderLateMs);
            stalling->stall_ms.store(c.stop_ms);
            ASSERT_TRUE(eventually([&] { return stalling->stall_began.load(); }));
        }
        const std::uint64_t before_stop = frames_written();
        ASSERT_TRUE(eventually([&] { return stalling->stall_ended.load(); }));
        if (c.ended_at_once) {
            // Ended as soon as what the server kept has arrived.
            ASSERT_TRUE(eventually([&] {
                return stalling->captured_frames.load() >=
                       stalling->captured_before_stall.load() + 2 * kRate;
            }));
        } else {
            // What the server kept arrives at once; then long enough for the
            // readings to agree on the input's new pace.
            ASSERT_TRUE(eventually([&] { return frames_written() >= before_stop + 2 * kRate; }));
            const std::uint64_t after_stop = frames_written();
            ASSERT_TRUE(
                eventually([&] { return frames_written() >= after_stop + 5 * kRate / 2; }, 20s));
        }
        auto done = finish_recording(audio_);
        ASSERT_TRUE(done && *done);
        const FinishedRecording& take = **done;
        EXPECT_FALSE(take.error) << take.error->display();
        EXPECT_EQ(shared->dropped_frames.load(), 0u);
        const quillet::testing::TakeCheck check =
            quillet::testing::check_counted_take(take.asset->samples());
        ASSERT_TRUE(check.found);
        const double missing = static_cast<double>(check.missing) / kRate;
        const double lead_in = static_cast<double>(take.asset->frames() - check.frames_in_take);
        const double first_break = (lead_in + static_cast<double>(check.first_break)) / kRate;
        std::cerr << c.name << ": " << missing << " s of the signal missing, the first break "
                  << first_break << " s into the take, the stop " << before_stop / double(kRate)
                  << " s into it\n";
        EXPECT_EQ(check.repeated + check.foreign, 0u);
        if (!c.loses) {
            EXPECT_EQ(check.missing, 0u);
            EXPECT_FALSE(take.input_loss) << take.input_loss->lost_ns / 1'000'000 << " ms told";
            continue;
        }
        ASSERT_TRUE(take.input_loss) << "no loss told of a take " << take.asset->frames() / 48000.0
                                     << " s long, " << missing << " s of the signal missing";
        const double lost = static_cast<double>(take.input_loss->lost_ns) / 1e9;
        const double at = static_cast<double>(take.input_loss->first_hole_at_ns) / 1e9;
        std::cerr << "told: lost " << lost << " s at " << at << " s\n";
        EXPECT_EQ(take.input_loss->holes, 1u);
        // What the server could not keep of the stop.
        const double beyond_backlog = c.stop_ms / 1000.0 - kBacklog;
        EXPECT_GT(missing, beyond_backlog - 0.5);
        EXPECT_LT(missing, beyond_backlog + 0.3);
        EXPECT_NEAR(lost, missing, 0.02);
        EXPECT_GT(at, first_break - 0.05);
        EXPECT_LT(at, first_break + 1.0);
        // The take went on after the hole.
        if (!c.ended_at_once) {
            EXPECT_GT(check.frames_in_take, check.first_break + 2 * kRate);
        }
        audio_.host = host_;
    }
}

// The microphone's source suspended and resumed in the middle of a take
// (pactl suspend-source): each change reaches the take as a break of its
// input.
TEST_F(RecorderServerTest, ASuspendedMicrophoneIsABreakOfTheInput) {
    audio_.input_device_name = "Quillet_Test_Mic";
    ASSERT_TRUE(begin_recording(audio_, 1, 0, 48000));
    const std::shared_ptr<RecorderShared> shared = audio_.recording->shared;
    ASSERT_TRUE(eventually([&] { return frames_written() > 4800; }));
    EXPECT_EQ(shared->input_breaks.load(), 0u);
    ASSERT_EQ(pactl(address_, {"suspend-source", "q_mic", "1"}), 0);
    EXPECT_TRUE(eventually([&] { return shared->input_breaks.load() >= 1; }));
    ASSERT_EQ(pactl(address_, {"suspend-source", "q_mic", "0"}), 0);
    EXPECT_TRUE(eventually([&] { return shared->input_breaks.load() >= 2; }));
    const std::uint64_t after = frames_written();
    EXPECT_TRUE(eventually([&] { return frames_written() > after + 4800; }));
    auto done = finish_recording(audio_);
    ASSERT_TRUE(done && *done);
    EXPECT_FALSE((*done)->error);
}

// Every sync of the take waits 6 s, longer than the write queue holds, as a
// busy disk, a USB stick or a network home can make it: the take goes on being
// written while a sync waits and arrives whole; only what is on the disk lags
// behind it.
TEST_F(RecorderServerTest, SyncsThatWaitLongerThanTheQueueHoldsLoseNothing) {
    quillet::testing::TakeConditions c;
    c.length = 9s;
    c.sync_wait = 6s;
    const quillet::testing::TakeFigures f = quillet::testing::record_counted_take(host_, c);
    ASSERT_FALSE(f.error) << *f.error;
    ASSERT_TRUE(f.check.found);
    EXPECT_EQ(f.check.lost(), 0u) << f.check.missing << " missing, " << f.check.repeated
                                  << " repeated, " << f.check.foreign << " foreign frames";
    EXPECT_EQ(f.dropped_frames, 0u);
    EXPECT_EQ(f.server_overflows, 0u);
    EXPECT_GE(f.check.frames_in_take, 8u * 48000u);
    EXPECT_GE(f.longest_sync_ns, 6'000'000'000u);
    // Written on while a sync waited: more than the queue holds was in the
    // file and not yet on the disk.
    EXPECT_GT(f.most_unsynced_frames, std::uint64_t{kWriteQueueSeconds} * 48000u);
}

// A take of 20 s under load (a busy thread per core), with the interface thread
// stalled for 2 s while it holds the take's sink and the disk stopped for 2.5 s,
// arrives whole: every frame of the signal fed to the microphone, in order,
// with its value.
TEST_F(EngineServerTest, LongTakeUnderTroubleArrivesWhole) {
    quillet::testing::TakeConditions c;
    c.length = 20s;
    c.busy_threads = std::max(2u, std::thread::hardware_concurrency());
    c.interface_stall = 2s;
    c.disk_stall = 2500ms;
    c.stall_every = 10s;
    const quillet::testing::TakeFigures f = quillet::testing::record_counted_take(host_, c);
    ASSERT_FALSE(f.error) << *f.error;
    ASSERT_TRUE(f.check.found);
    EXPECT_EQ(f.check.lost(), 0u) << f.check.missing << " missing, " << f.check.repeated
                                  << " repeated, " << f.check.foreign << " foreign frames; the "
                                  << "stream feeding the microphone underran " << f.feed_underruns
                                  << " times";
    // Silence where the signal's own stream ran dry is the signal's pause,
    // faithfully kept; without such a pause the take is one unbroken run.
    if (f.feed_underruns == 0) {
        EXPECT_EQ(f.check.silent, 0u);
        EXPECT_EQ(f.check.discontinuities, 0u);
    }
    EXPECT_GE(f.check.frames_in_take, 19u * 48000u);
    EXPECT_EQ(f.check.frames_expected + f.check.silent, f.check.frames_in_take);
    EXPECT_EQ(f.dropped_frames, 0u);
    EXPECT_EQ(f.server_overflows, 0u);
    EXPECT_FALSE(f.input_loss) << f.input_loss->lost_ns / 1'000'000 << " ms lost";
}
