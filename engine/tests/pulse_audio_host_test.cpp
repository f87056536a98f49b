// The device layer against a real PulseAudio server. Tests that only read the
// server use the shared one scripts/test starts; tests that play and capture a
// signal, change the default device or remove devices get a server of their own,
// so that tests running beside them see neither their sound nor their changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio_test_support.hpp"
#include "quillet/engine/pulse_audio_host.hpp"
#include "quillet/testing/pulse_server.hpp"
#include "quillet/testing/temp_dir.hpp"

using namespace quillet::engine;
using namespace quillet::engine::test;
using namespace std::chrono_literals;
using quillet::testing::PrivatePulseServer;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;

namespace {

// What a stream did, shared with the test. Only atomics: the data callbacks
// write it on the real-time thread.
struct Probe {
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> frames{0};
    std::atomic<unsigned> channels{0};
    std::atomic<bool> destroyed{false};
    std::atomic<int> errors{0};
};

// Plays silence (harmless on the shared server) and records what it saw.
class ProbeOutput final : public OutputStreamCallbacks {
  public:
    explicit ProbeOutput(std::shared_ptr<Probe> probe) : probe_(std::move(probe)) {}
    ~ProbeOutput() override { probe_->destroyed = true; }
    void render(std::span<float> out, std::uint16_t channels) noexcept override {
        std::fill(out.begin(), out.end(), 0.0f);
        probe_->channels = channels;
        probe_->frames += out.size() / channels;
        ++probe_->calls;
    }
    void stream_error(std::string_view) noexcept override { ++probe_->errors; }

  private:
    std::shared_ptr<Probe> probe_;
};

class ProbeInput final : public InputStreamCallbacks {
  public:
    explicit ProbeInput(std::shared_ptr<Probe> probe) : probe_(std::move(probe)) {}
    ~ProbeInput() override { probe_->destroyed = true; }
    void capture(std::span<const float> in, std::uint16_t channels) noexcept override {
        probe_->channels = channels;
        probe_->frames += in.size() / channels;
        ++probe_->calls;
    }
    void stream_error(std::string_view) noexcept override { ++probe_->errors; }

  private:
    std::shared_ptr<Probe> probe_;
};

// Error texts as the error callback reports them (not a real-time path).
class ErrorLog {
  public:
    void add(std::string_view text) {
        {
            std::lock_guard lock(mutex_);
            texts_.emplace_back(text);
        }
        changed_.notify_all();
    }
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return texts_.size() >= count; });
    }
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

DeviceResult<std::unique_ptr<AudioStream>> open_probe(AudioHost& host, DeviceDirection direction,
                                                      const StreamRequest& request,
                                                      const std::shared_ptr<Probe>& probe) {
    if (direction == DeviceDirection::Output)
        return host.open_output_stream(request, std::make_unique<ProbeOutput>(probe));
    return host.open_input_stream(request, std::make_unique<ProbeInput>(probe));
}

const AudioDeviceInfo* find_by_id(const std::vector<AudioDeviceInfo>& devices,
                                  const std::string& id) {
    for (const auto& d : devices) {
        if (d.id == id)
            return &d;
    }
    return nullptr;
}

// A server of the test's own, which PULSE_SERVER points at for the test.
class PrivateServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QUILLET_REQUIRE_PULSE_SERVER();
        server_.emplace();
        ASSERT_TRUE(server_->ok()) << server_->error();
        address_ = server_->address();
        env_.emplace("PULSE_SERVER", address_);
        host_ = make_pulse_audio_host();
    }
    void TearDown() override {
        host_.reset();
        env_.reset();
        server_.reset();
    }

    std::optional<PrivatePulseServer> server_;
    std::optional<ScopedEnv> env_;
    std::string address_;
    std::unique_ptr<AudioHost> host_;
};

}  // namespace

TEST(PulseAudioHost, ListsTheTestDevicesByDescription) {
    QUILLET_REQUIRE_PULSE_SERVER();
    auto host = make_pulse_audio_host();
    struct Expected {
        DeviceDirection direction;
        const char* id;
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels;
    };
    const Expected expected[] = {
        {DeviceDirection::Output, "q_out48", "Quillet_Test_Out_48k", 48000, 2},
        {DeviceDirection::Output, "q_out44", "Quillet_Test_Out_44k", 44100, 2},
        {DeviceDirection::Input, "q_mic", "Quillet_Test_Mic", 48000, 2},
        {DeviceDirection::Input, "q_quad", "Quillet_Test_Quad", 48000, 4},
    };
    for (DeviceDirection direction : {DeviceDirection::Output, DeviceDirection::Input}) {
        auto devices = host->list_devices(direction);
        ASSERT_TRUE(devices) << devices.error().text;
        for (const Expected& e : expected) {
            if (e.direction != direction)
                continue;
            const AudioDeviceInfo* d = find_by_id(*devices, e.id);
            ASSERT_NE(d, nullptr) << e.id;
            EXPECT_EQ(d->name, e.name);
            EXPECT_EQ(d->sample_rate, e.rate) << e.id;
            EXPECT_EQ(d->channels, e.channels) << e.id;
        }
        // The default marks agree with the server's default.
        auto default_device = host->default_device(direction);
        ASSERT_TRUE(default_device) << default_device.error().text;
        EXPECT_TRUE(default_device->is_default);
        for (const AudioDeviceInfo& d : *devices)
            EXPECT_EQ(d.is_default, d.name == default_device->name) << d.id;
        if (direction == DeviceDirection::Input) {
            for (const AudioDeviceInfo& d : *devices)
                EXPECT_EQ(d.id.find(".monitor"), std::string::npos) << "monitor listed: " << d.id;
        }
    }
}

// Streams run in the device's own rate and channel layout (or the count asked
// for), call their data callback with it, and are gone when dropped; a device
// that does not exist is an error, and the callbacks are dropped uncalled.
TEST(PulseAudioHost, StreamsOpenOnTheNamedDeviceInItsOwnFormat) {
    QUILLET_REQUIRE_PULSE_SERVER();
    auto host = make_pulse_audio_host();
    struct Case {
        DeviceDirection direction;
        const char* id;
        std::uint16_t channels_asked;
        std::uint32_t rate;  // 0: opening fails
        std::uint16_t channels;
        const char* name;
    };
    const Case cases[] = {
        {DeviceDirection::Output, "q_out44", 0, 44100, 2, "Quillet_Test_Out_44k"},
        {DeviceDirection::Output, "q_out48", 1, 48000, 1, "Quillet_Test_Out_48k"},
        {DeviceDirection::Input, "q_quad", 0, 48000, 4, "Quillet_Test_Quad"},
        {DeviceDirection::Input, "q_mic", 0, 48000, 2, "Quillet_Test_Mic"},
        {DeviceDirection::Output, "q_nowhere", 0, 0, 0, ""},
        {DeviceDirection::Input, "q_nowhere", 0, 0, 0, ""},
    };
    // All streams run at once: an idle null sink may take a moment to start.
    struct Open {
        const Case* c;
        std::shared_ptr<Probe> probe;
        std::unique_ptr<AudioStream> stream;
    };
    std::vector<Open> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto probe = std::make_shared<Probe>();
        StreamRequest request;
        request.device_id = c.id;
        request.channels = c.channels_asked;
        auto stream = open_probe(*host, c.direction, request, probe);
        if (c.rate == 0) {
            ASSERT_FALSE(stream);
            EXPECT_NE(stream.error().text.find(c.id), std::string::npos) << stream.error().text;
            EXPECT_TRUE(probe->destroyed);
            EXPECT_EQ(probe->calls, 0u);
            continue;
        }
        ASSERT_TRUE(stream) << stream.error().text;
        EXPECT_EQ((*stream)->sample_rate(), c.rate);
        EXPECT_EQ((*stream)->channels(), c.channels);
        EXPECT_EQ((*stream)->device().name, c.name);
        EXPECT_EQ((*stream)->device().id, c.id);
        opened.push_back({&c, probe, std::move(*stream)});
    }
    for (Open& o : opened) {
        SCOPED_TRACE(o.c->id);
        ASSERT_TRUE(eventually([&] { return o.probe->frames > 0; }));
        EXPECT_EQ(o.probe->channels, o.c->channels);
        o.stream.reset();
        EXPECT_TRUE(o.probe->destroyed);
        EXPECT_EQ(o.probe->errors, 0) << "closing is no error";
    }
}

TEST(PulseAudioHost, NoServerIsAnErrorNotAHang) {
    TempDir dir;
    ScopedEnv env("PULSE_SERVER", "unix:" + (dir / "nobody.sock").string());
    auto host = make_pulse_audio_host();
    auto devices = host->list_devices(DeviceDirection::Output);
    ASSERT_FALSE(devices);
    EXPECT_EQ(devices.error().text.rfind("Cannot connect to the sound server", 0), 0u)
        << devices.error().text;
    EXPECT_FALSE(host->default_device(DeviceDirection::Input));
    auto probe = std::make_shared<Probe>();
    EXPECT_FALSE(open_probe(*host, DeviceDirection::Output, {}, probe));
    EXPECT_TRUE(probe->destroyed);
}

// A known signal rendered by the output callback reaches the sink: a capture of
// the sink's monitor holds it sample for sample.
TEST_F(PrivateServerTest, OutputStreamIsHeardOnTheSinkMonitor) {
    // 0.2 s of noise, then 0.1 s of silence, again and again.
    constexpr std::uint64_t kPeriod = 14400;
    constexpr std::uint64_t kBurst = 9600;
    auto played = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto errors = std::make_shared<ErrorLog>();
    StreamRequest request;
    request.device_id = "q_out48";
    auto stream = host_->open_output_stream(
        request, make_output_callbacks(
                     [played](std::span<float> out, std::uint16_t channels) {
                         const std::uint64_t first = played->load(std::memory_order_relaxed);
                         const std::size_t frames = out.size() / channels;
                         for (std::size_t i = 0; i < frames; ++i) {
                             const std::uint64_t k = (first + i) % kPeriod;
                             for (unsigned c = 0; c < channels; ++c)
                                 out[i * channels + c] = k < kBurst ? test_noise(k, c) : 0.0f;
                         }
                         played->store(first + frames, std::memory_order_relaxed);
                     },
                     [errors](std::string_view text) { errors->add(text); }));
    ASSERT_TRUE(stream) << stream.error().text;
    ASSERT_EQ((*stream)->channels(), 2);

    TempDir dir;
    const std::string capture = (dir / "capture.raw").string();
    // Three periods hold at least two whole bursts wherever the capture starts.
    EXPECT_GE(parec_frames(address_, "q_out48.monitor", 48000, 2, capture, 3 * kPeriod),
              3 * kPeriod);
    stream->reset();
    const auto samples = read_floats(capture);
    const auto found = find_signal(samples, stereo_noise(0, kBurst));
    EXPECT_GE(found.size(), 1u) << "no whole burst in " << samples.size() / 2 << " captured frames";
    EXPECT_TRUE(errors->texts().empty());
}

// What is played into the sink feeding the microphone arrives at the input
// callback sample for sample.
TEST_F(PrivateServerTest, InputStreamCapturesWhatReachesTheMicrophone) {
    constexpr std::size_t kCapacity = 48000 * 2 * 6;  // six seconds of stereo
    struct Capture {
        std::vector<float> samples = std::vector<float>(kCapacity);
        std::atomic<std::size_t> written{0};
    };
    auto captured = std::make_shared<Capture>();
    StreamRequest request;
    request.device_id = "q_mic";
    auto stream = host_->open_input_stream(
        request, make_input_callbacks(
                     [captured](std::span<const float> in, std::uint16_t) {
                         const std::size_t at = captured->written.load(std::memory_order_relaxed);
                         const std::size_t n = std::min(in.size(), kCapacity - at);
                         std::copy_n(in.begin(), n, captured->samples.begin() + at);
                         captured->written.store(at + n, std::memory_order_release);
                     },
                     [](std::string_view) {}));
    ASSERT_TRUE(stream) << stream.error().text;
    ASSERT_EQ((*stream)->channels(), 2);
    ASSERT_TRUE(eventually([&] { return captured->written.load() > 0; }));

    TempDir dir;
    const std::string tone = (dir / "tone.raw").string();
    const auto signal = stereo_noise(1000, 24000);  // 0.5 s
    write_floats(tone, signal);
    ASSERT_EQ(quillet::testing::run_tool({"pacat", "-s", address_, "-d", "q_mic_feed",
                                          "--format=float32le", "--rate=48000", "--channels=2",
                                          "--raw", tone}),
              0);
    // pacat returns once the sink has played everything; allow for the way round.
    const std::size_t after = captured->written.load();
    EXPECT_TRUE(eventually([&] { return captured->written.load() >= after + 48000 / 2; }, 5s));
    stream->reset();
    const std::size_t written = captured->written.load(std::memory_order_acquire);
    std::vector<float> samples(captured->samples.begin(), captured->samples.begin() + written);
    const auto found = find_signal(samples, signal);
    EXPECT_EQ(found.size(), 1u) << "captured " << written / 2 << " frames";
}

// The default devices are read afresh from the server on every call; a stream
// opened on "the default" is pinned to the device that was the default then.
TEST_F(PrivateServerTest, DefaultDevicesFollowTheServer) {
    struct Step {
        std::vector<std::string> change;  // pactl arguments, or none
        DeviceDirection direction;
        const char* id;  // expected default, or null for none
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels;
    };
    const Step steps[] = {
        {{}, DeviceDirection::Output, "q_out48", "Quillet_Test_Out_48k", 48000, 2},
        {{}, DeviceDirection::Input, "q_mic", "Quillet_Test_Mic", 48000, 2},
        {{"set-default-sink", "q_out44"},
         DeviceDirection::Output,
         "q_out44",
         "Quillet_Test_Out_44k",
         44100,
         2},
        {{"set-default-source", "q_quad"},
         DeviceDirection::Input,
         "q_quad",
         "Quillet_Test_Quad",
         48000,
         4},
        // A monitor as the default input is no input device.
        {{"set-default-source", "q_out48.monitor"}, DeviceDirection::Input, nullptr, "", 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change.empty() ? std::string("start") : step.change[1]);
        if (!step.change.empty()) {
            ASSERT_EQ(pactl(address_, step.change), 0);
        }
        auto device = host_->default_device(step.direction);
        auto devices = host_->list_devices(step.direction);
        ASSERT_TRUE(devices) << devices.error().text;
        const auto marked = std::count_if(devices->begin(), devices->end(),
                                          [](const AudioDeviceInfo& d) { return d.is_default; });
        if (step.id == nullptr) {
            EXPECT_FALSE(device);
            EXPECT_EQ(marked, 0);
            continue;
        }
        ASSERT_TRUE(device) << device.error().text;
        EXPECT_EQ(device->id, step.id);
        EXPECT_EQ(device->name, step.name);
        EXPECT_EQ(device->sample_rate, step.rate);
        EXPECT_EQ(device->channels, step.channels);
        EXPECT_EQ(marked, 1);
        const AudioDeviceInfo* listed = find_by_id(*devices, step.id);
        ASSERT_NE(listed, nullptr);
        EXPECT_TRUE(listed->is_default);
    }

    // The default sink is now q_out44.
    auto probe = std::make_shared<Probe>();
    auto stream = open_probe(*host_, DeviceDirection::Output, {}, probe);
    ASSERT_TRUE(stream) << stream.error().text;
    EXPECT_EQ((*stream)->device().id, "q_out44");
    EXPECT_TRUE((*stream)->device().is_default);
    EXPECT_EQ((*stream)->sample_rate(), 44100u);
    ASSERT_EQ(pactl(address_, {"set-default-sink", "q_out48"}), 0);
    const std::string sink44 = pactl_index_of(address_, "sinks", "q_out44\t");
    ASSERT_FALSE(sink44.empty());
    const std::string inputs = pactl_output(address_, {"list", "short", "sink-inputs"});
    EXPECT_NE(inputs.find(std::string("\t") + sink44 + "\t"), std::string::npos)
        << "the stream left its device: " << inputs;
    EXPECT_EQ(probe->errors, 0);

    // Dropping the stream takes it off the server.
    stream->reset();
    EXPECT_TRUE(pactl_output(address_, {"list", "short", "sink-inputs"}).empty());
}

// A device removed under a running stream is reported once through the error
// callback; the stream can still be dropped, and the host goes on working.
TEST_F(PrivateServerTest, RemovedDeviceIsReportedOnce) {
    struct Case {
        DeviceDirection direction;
        const char* id;
        const char* module_needle;
        const char* name;
    };
    const Case cases[] = {
        {DeviceDirection::Output, "q_out44", "sink_name=q_out44 ", "Quillet_Test_Out_44k"},
        {DeviceDirection::Input, "q_quad", "source_name=q_quad ", "Quillet_Test_Quad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto errors = std::make_shared<ErrorLog>();
        auto frames = std::make_shared<std::atomic<std::uint64_t>>(0);
        StreamRequest request;
        request.device_id = c.id;
        auto on_error = [errors](std::string_view text) { errors->add(text); };
        auto stream = c.direction == DeviceDirection::Output
                          ? host_->open_output_stream(
                                request, make_output_callbacks(
                                             [frames](std::span<float> out, std::uint16_t ch) {
                                                 std::fill(out.begin(), out.end(), 0.0f);
                                                 *frames += out.size() / ch;
                                             },
                                             on_error))
                          : host_->open_input_stream(
                                request, make_input_callbacks(
                                             [frames](std::span<const float> in, std::uint16_t ch) {
                                                 *frames += in.size() / ch;
                                             },
                                             on_error));
        ASSERT_TRUE(stream) << stream.error().text;
        ASSERT_TRUE(eventually([&] { return frames->load() > 0; }));
        const std::string module = pactl_index_of(address_, "modules", c.module_needle);
        ASSERT_FALSE(module.empty());
        ASSERT_EQ(pactl(address_, {"unload-module", module}), 0);
        ASSERT_TRUE(errors->wait_for(1, 5s));
        std::this_thread::sleep_for(200ms);  // room for a second report, which must not come
        stream->reset();
        const auto texts = errors->texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.name), std::string::npos) << texts[0];
        auto devices = host_->list_devices(c.direction);
        ASSERT_TRUE(devices);
        EXPECT_EQ(find_by_id(*devices, c.id), nullptr);
    }
    auto probe = std::make_shared<Probe>();
    StreamRequest request;
    request.device_id = "q_out48";
    auto stream = open_probe(*host_, DeviceDirection::Output, request, probe);
    ASSERT_TRUE(stream) << stream.error().text;
    EXPECT_TRUE(eventually([&] { return probe->calls > 0; }));
}

// When the server goes away, running streams report it once, the host says it
// cannot connect, and it connects again once a server is back.
TEST_F(PrivateServerTest, LostServerIsAStreamErrorAndTheHostReconnects) {
    auto errors = std::make_shared<ErrorLog>();
    auto calls = std::make_shared<std::atomic<std::uint64_t>>(0);
    StreamRequest request;
    request.device_id = "q_out48";
    auto stream = host_->open_output_stream(
        request, make_output_callbacks(
                     [calls](std::span<float> out, std::uint16_t) {
                         std::fill(out.begin(), out.end(), 0.0f);
                         ++*calls;
                     },
                     [errors](std::string_view text) { errors->add(text); }));
    ASSERT_TRUE(stream) << stream.error().text;
    ASSERT_TRUE(eventually([&] { return calls->load() > 0; }));

    server_.reset();
    ASSERT_TRUE(errors->wait_for(1, 5s));
    EXPECT_FALSE(host_->list_devices(DeviceDirection::Output));

    PrivatePulseServer again;
    ASSERT_TRUE(again.ok()) << again.error();
    ScopedEnv env("PULSE_SERVER", again.address());
    auto devices = host_->list_devices(DeviceDirection::Output);
    ASSERT_TRUE(devices) << devices.error().text;
    EXPECT_NE(find_by_id(*devices, "q_out48"), nullptr);
    stream->reset();
    EXPECT_EQ(errors->texts().size(), 1u);
}
