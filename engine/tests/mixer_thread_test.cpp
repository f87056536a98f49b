// The mixer on its own thread, drained at device pace by the test standing in
// for the output callback. These also run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio_test_support.hpp"
#include "mix_fixtures.hpp"
#include "mixer_harness.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/mixer_thread.hpp"
#include "quillet/engine/output_callback.hpp"
#include "quillet/native/au_host.hpp"

using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kRate = 48000;

// Plays the ring the way the output callback does, one buffer of 240 frames at
// a time: only frames of the current generation, silence while stopped, no
// underrun before the first frame of a generation nor after its last one, and
// the transport stopped at the range end once the last frame was played. It
// plays at a quarter of real time (a buffer every 20 ms): what is tested does
// not depend on the pace, and a mixer slowed down by a sanitizer on a loaded
// machine still keeps up.
class DevicePace {
  public:
    static constexpr std::size_t kBufferFrames = 240;
    static constexpr std::chrono::milliseconds kPeriod{20};

    DevicePace(EngineShared& shared, SpscRing<RingFrame>::Consumer consumer)
        : shared_(shared), consumer_(std::move(consumer)) {}

    // Plays device buffers for `duration`, or until `until` says stop.
    template <class Pred>
    void run_for(std::chrono::milliseconds duration, Pred until) {
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (std::chrono::steady_clock::now() - start < duration && !until()) {
            next += kPeriod;
            std::this_thread::sleep_until(next);
            // Never faster than the pace: when this thread was held up, carry on
            // from now instead of catching up in a burst.
            next = std::max(next, std::chrono::steady_clock::now() - kPeriod);
            callback(kBufferFrames);
        }
    }
    void run_for(std::chrono::milliseconds duration) {
        run_for(duration, [] { return false; });
    }

    std::vector<RingFrame> played;  // current-generation frames, in order
    std::uint64_t underruns = 0;
    std::uint64_t silent_before_first = 0;  // frames waited after the last jump

  private:
    void callback(std::size_t n) {
        const bool playing = shared_.playing.load(std::memory_order_acquire);
        const std::uint64_t g = shared_.seek_generation.load(std::memory_order_acquire);
        if (g != generation_) {
            generation_ = g;
            started_ = false;
            silent_before_first = 0;
        }
        if (!playing)
            return;
        std::size_t done = 0;
        while (done < n) {
            const RingFrame* f = consumer_.peek();
            if (f == nullptr) {
                const std::uint64_t rest = n - done;
                if (!started_)
                    silent_before_first += rest;
                else
                    underruns += rest;
                break;
            }
            const RingFrame frame = *f;
            consumer_.pop();
            if (frame.generation != g)
                continue;
            started_ = true;
            played.push_back(frame);
            ++done;
            shared_.position.store(frame.position, std::memory_order_release);
            if (shared_.end_generation.load(std::memory_order_acquire) == g &&
                frame.position >= shared_.end_frame_position.load(std::memory_order_relaxed)) {
                shared_.playing.store(false, std::memory_order_release);
                shared_.position.store(shared_.end_position.load(std::memory_order_relaxed),
                                       std::memory_order_release);
                break;
            }
        }
    }

    EngineShared& shared_;
    SpscRing<RingFrame>::Consumer consumer_;
    std::uint64_t generation_ = 0;
    bool started_ = false;
};

struct LiveRig {
    explicit LiveRig(const core::Project& project,
                     std::shared_ptr<au::AuRegistry> registry = nullptr) {
        audio.au_registry = std::move(registry);
        audio.engine = std::make_unique<Engine>(project, audio.au_registry);
        const OutputRingSize size = output_ring_size(kRate);
        auto [producer, consumer] = SpscRing<RingFrame>::create(size.capacity);
        device = std::make_unique<DevicePace>(*audio.engine->shared, std::move(consumer));
        auto started = audio.engine->start_mixer(std::move(producer), size.target_fill, kRate);
        EXPECT_TRUE(started.has_value());
    }
    EngineShared& shared() { return *audio.engine->shared; }

    // The first pass that meets a track makes its strip; on a loaded machine
    // under a sanitizer that alone can outlast the ring's reserve. Play until
    // sound comes, then pause, so the measured part starts warm.
    void warm_up() {
        play_from(shared(), 0);
        device->run_for(10s, [&] { return !device->played.empty(); });
        device->run_for(100ms);
        shared().playing.store(false, std::memory_order_release);
        device->played.clear();
        device->underruns = 0;
    }

    AudioSystem audio;
    std::unique_ptr<DevicePace> device;
};

core::AssetRef noise_asset(std::uint64_t frames) {
    return make_asset(frames, kRate, [](std::uint64_t i, int c) { return fixture_noise(i, c); });
}

}  // namespace

// A range played at device pace is heard whole and in order through its last
// frame, without underruns; the transport then rests at the range end.
TEST(MixerThread, PlaysARangeToItsEndAtDevicePace) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(kRate), 0, kRate)});
    p.play_range = core::FrameRange{1000, 1000 + kRate / 8};
    p.mark_changed();
    LiveRig rig(p);
    rig.warm_up();
    play_from(rig.shared(), 1000);
    rig.device->run_for(5s, [&] { return !rig.shared().playing.load(); });

    ASSERT_FALSE(rig.shared().playing.load());
    const auto& played = rig.device->played;
    ASSERT_EQ(played.size(), kRate / 8u);
    for (std::size_t k = 0; k < played.size(); ++k)
        ASSERT_EQ(played[k].position, 1000 + k);
    EXPECT_EQ(rig.device->underruns, 0u);
    EXPECT_EQ(rig.shared().position.load(), 1000u + kRate / 8);
}

// Seek, pause and resume while playing: each new generation starts at its
// frame within a mixer pass or so (the old frames in the ring are dropped, not
// waited for), and nothing is missing once it has started.
TEST(MixerThread, SeekPauseAndResume) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(10 * kRate), 0, 10 * kRate)});
    LiveRig rig(p);
    auto& device = *rig.device;
    rig.warm_up();

    struct Step {
        const char* name;
        std::uint64_t from;
    };
    for (const Step step :
         {Step{"play", 0}, Step{"seek", 3 * kRate}, Step{"seek back", 100}, Step{"resume", 0}}) {
        SCOPED_TRACE(step.name);
        std::uint64_t from = step.from;
        if (std::string(step.name) == "resume") {
            rig.shared().playing.store(false, std::memory_order_release);
            device.run_for(50ms);
            from = rig.shared().position.load();
        }
        device.played.clear();
        device.underruns = 0;
        play_from(rig.shared(), from);
        device.run_for(300ms);
        ASSERT_FALSE(device.played.empty());
        EXPECT_EQ(device.played.front().position, from);
        for (std::size_t k = 1; k < device.played.size(); ++k)
            ASSERT_EQ(device.played[k].position, device.played[k - 1].position + 1);
        // The wait is one mixer pass plus one device buffer; the bound leaves
        // room for a loaded machine under a sanitizer.
        EXPECT_LE(device.silent_before_first, 4 * DevicePace::kBufferFrames);
        EXPECT_EQ(device.underruns, 0u);
    }
}

// Stopped with resting meters the mixer sleeps; play, and shutdown, wake it at
// once rather than at its one-second time-out.
TEST(MixerThread, WakesAtOnce) {
    core::Project p;
    add_track(p, {make_clip(noise_asset(kRate), 0, kRate)});
    LiveRig rig(p);
    std::this_thread::sleep_for(100ms);  // meters at rest: the mixer waits

    const auto t0 = std::chrono::steady_clock::now();
    play_from(rig.shared(), 0);
    rig.device->run_for(2s, [&] { return !rig.device->played.empty(); });
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
    rig.shared().playing.store(false);
    std::this_thread::sleep_for(1200ms);  // meters decay, then it waits again

    const auto t1 = std::chrono::steady_clock::now();
    rig.audio.engine->stop_mixer();
    EXPECT_LT(std::chrono::steady_clock::now() - t1, 500ms);
    EXPECT_FALSE(rig.audio.engine->mixer_running());
}

// The interface republishes the mix continuously while the mixer plays, and a
// plug-in slot comes and goes: every pass sees a whole snapshot, the replaced
// ones are freed by the publisher, and the registry's threads load and release
// the plug-in beside the mixer.
TEST(MixerThread, PublishingWhilePlaying) {
    core::Project p;
    for (int i = 0; i < 4; ++i)
        add_track(p, {make_clip(noise_asset(kRate), 0, kRate)});
    p.loop_enabled = true;
    p.mark_changed();
    settings::AuPluginSlot amp;
    amp.id = core::next_object_id();
    quillet_au_list_effects(
        [](void* ctx, uint32_t type, uint32_t subtype, uint32_t manufacturer, uint32_t,
           const char* name, const char*) {
            auto* slot = static_cast<settings::AuPluginSlot*>(ctx);
            if (std::string(name) == "Simple amplifier") {
                slot->component_type = type;
                slot->component_subtype = subtype;
                slot->component_manufacturer = manufacturer;
                slot->name = name;
            }
        },
        &amp);
    LiveRig rig(p, au::AuRegistry::create());
    rig.warm_up();
    play_from(rig.shared(), 0);

    std::atomic<bool> stop{false};
    std::thread device([&] { rig.device->run_for(5s, [&] { return stop.load(); }); });
    const auto start = std::chrono::steady_clock::now();
    int publications = 0;
    while (std::chrono::steady_clock::now() - start < 400ms) {
        auto& t = p.tracks.edit(static_cast<std::size_t>(publications % 4));
        t.gain_db = -static_cast<float>(publications % 12);
        t.fx.eq.enabled = publications % 2 == 0;
        if (publications % 50 == 25)
            add_track(p, {make_clip(noise_asset(1024), 0, 1024)});
        else if (publications % 50 == 49)
            p.tracks.erase(p.tracks.size() - 1);
        auto& inserts = p.tracks.edit(0).fx.au_plugins;
        if (publications % 20 == 5)
            inserts.push_back(amp);
        else if (publications % 20 == 15)
            inserts.clear();
        p.mark_changed();
        publish_snapshot(rig.audio, p);
        ++publications;
        std::this_thread::sleep_for(1ms);
    }
    stop.store(true);
    device.join();
    rig.audio.engine->stop_mixer();
    publish_snapshot(rig.audio, p);
    EXPECT_EQ(rig.audio.engine->retired_snapshots.size(), 0u);
    EXPECT_FALSE(rig.device->played.empty());
}

// The audio the mix will read is faulted in ahead of it, off the mixer: pages of
// an asset the kernel has reclaimed are back in memory after the read-ahead
// has seen the playhead, before any pass reads them.
TEST(MixerReadAhead, FaultsInTheAudioFromThePlayheadOn) {
    constexpr std::uint32_t kRate = 48000;
    core::Project p;
    const core::AssetRef asset =
        make_asset(10 * kRate, kRate, [](std::uint64_t i, int c) { return fixture_noise(i, c); });
    add_track(p, {make_clip(asset, 0, 10 * kRate)});
    MixerHarness h(p, kRate, 0, nullptr, 0);

    const long page = sysconf(_SC_PAGESIZE);
    const auto samples = asset->samples();
    const auto first = reinterpret_cast<std::uintptr_t>(samples.data() + 2 * 5 * kRate) /
                       static_cast<std::uintptr_t>(page) * static_cast<std::uintptr_t>(page);
    const auto last = reinterpret_cast<std::uintptr_t>(samples.data() + 2 * 7 * kRate);
    const std::size_t length = last - first;
    auto* range = reinterpret_cast<void*>(first);
    std::vector<unsigned char> resident((length + page - 1) / page);
    const auto all_resident = [&] {
        if (mincore(range, length, resident.data()) != 0)
            return false;
        return std::all_of(resident.begin(), resident.end(),
                           [](unsigned char r) { return (r & 1) != 0; });
    };
    // The kernel reclaims seconds 5 to 7 of the asset (written to the disk
    // first: only clean pages are reclaimed).
    ASSERT_EQ(msync(range, length, MS_SYNC), 0);
    if (madvise(range, length, MADV_PAGEOUT) != 0)
        GTEST_SKIP() << "the kernel cannot page out on request";
    if (all_resident())
        GTEST_SKIP() << "the kernel kept the pages";

    h.shared->position.store(5 * kRate);
    EXPECT_TRUE(eventually([&] { return all_resident(); }, std::chrono::seconds(5)));
}

// When no audio is played, because the transport stopped or because the
// device was suspended in the middle of playback (it then asks for nothing),
// every meter falls back: the metered track's gain reduction, the master's,
// the true peak and, on the suspended device, the output levels no callback
// decays. A resumed device plays on from where it stood.
TEST(MixerThread, MetersFallBackWhenNothingIsPlayed) {
    for (const bool suspend : {false, true}) {
        SCOPED_TRACE(suspend ? "device suspended while playing" : "transport stopped");
        core::Project p;
        add_track(p, {make_clip(noise_asset(20 * kRate), 0, 20 * kRate)});
        auto& t = p.tracks.edit(0);
        t.fx.compressor.enabled = true;
        t.fx.compressor.threshold_db = -40.0f;
        p.mark_changed();
        LiveRig rig(p);
        rig.warm_up();
        EngineShared& s = rig.shared();
        s.meter_track_id.store(p.tracks[0].id);
        play_from(s, 0);
        rig.device->run_for(
            10s, [&] { return s.track_gr_db.load() < -6.0f && s.true_peak_dbtp.load() > -20.0f; });
        ASSERT_LT(s.track_gr_db.load(), -6.0f);
        ASSERT_GT(s.true_peak_dbtp.load(), -20.0f);

        if (suspend) {
            // The callback's last levels, which it no longer lets fall.
            for (auto* meter : {&s.out_peak_l, &s.out_peak_r, &s.out_rms_l, &s.out_rms_r})
                meter->store(0.5f);
            output_stream_suspended(s, true);
        } else {
            s.playing.store(false, std::memory_order_release);
        }
        const std::uint64_t stood_at = s.position.load();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        const auto fallen = [&] {
            bool outputs = !suspend || (s.out_peak_l.load() == 0.0f && s.out_rms_r.load() == 0.0f);
            return s.track_gr_db.load() == 0.0f && s.true_peak_dbtp.load() <= -69.9f && outputs;
        };
        while (!fallen() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(s.track_gr_db.load(), 0.0f);
        EXPECT_EQ(s.master_comp_gr_db.load(), 0.0f);
        EXPECT_LE(s.true_peak_dbtp.load(), -69.9f);
        if (suspend) {
            EXPECT_EQ(s.out_peak_l.load(), 0.0f);
            EXPECT_EQ(s.out_peak_r.load(), 0.0f);
            EXPECT_EQ(s.out_rms_l.load(), 0.0f);
            EXPECT_EQ(s.out_rms_r.load(), 0.0f);
            EXPECT_TRUE(s.playing.load());

            output_stream_suspended(s, false);
            rig.device->played.clear();
            rig.device->run_for(10s, [&] {
                return rig.device->played.size() > kRate / 10 && s.track_gr_db.load() < -6.0f;
            });
            ASSERT_FALSE(rig.device->played.empty());
            EXPECT_GE(rig.device->played.front().position, stood_at);
            EXPECT_LT(rig.device->played.front().position, stood_at + kRate / 2);
            EXPECT_LT(s.track_gr_db.load(), -6.0f);
        }
    }
}
