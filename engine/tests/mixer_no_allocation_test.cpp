// Once its tracks have their strips, a playing pass of the mixer neither
// allocates nor frees memory, whatever the snapshot changes in their settings:
// neither on the thread running the passes nor on the audio workers that render
// the tracks beside it. And the real-time callbacks of the streams never touch
// the heap, their error paths included.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "allocation_counting.hpp"
#include "mixer_harness.hpp"
#include "quillet/engine/output_callback.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/engine/take_placement.hpp"

using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

TEST(MixerPass, SteadyPassesNeitherAllocateNorFree) {
    constexpr std::uint32_t kRate = 48000;
    auto profile = std::make_shared<settings::NoiseProfile>();
    profile->fft_size = 2048;
    profile->bin_floor.assign(1025, 0.001f);

    core::Project p;
    p.noise_profile = profile;
    for (int i = 0; i < 3; ++i) {
        auto asset = make_asset(kRate, kRate, [i](std::uint64_t f, int c) {
            return fixture_noise(f + 1000 * static_cast<std::uint64_t>(i), c);
        });
        add_track(p, {make_clip(asset, 0, kRate)});
        auto& t = p.tracks.edit(static_cast<std::size_t>(i));
        t.fx.noise_reduction.enabled = i == 0;
        t.fx.gate.enabled = true;
        t.fx.eq.enabled = true;
        t.fx.eq.mid_gain_db = 3.0f;
        t.fx.deesser.enabled = true;
        t.fx.compressor.enabled = true;
        t.fx.delay.enabled = true;
        t.fx.reverb.enabled = true;
        t.volume_automation = {{0, -6.0f}, {20000, 0.0f}};
        t.pan = 0.3f;
    }
    p.master_fx.eq.enabled = true;
    p.master_fx.compressor.enabled = true;
    p.master_fx.limiter.enabled = true;
    p.master_fx.mono_monitor = true;
    p.loop_enabled = true;
    p.loop_range = core::FrameRange{1000, 30000};
    p.mark_changed();

    // A converter to the device rate, the metered track and its spectrum too.
    MixerHarness h(p, 44100);
    h.shared->meter_track_id.store(p.tracks[1].id);
    h.play(1000);
    std::vector<RingFrame> out;
    out.reserve(1 << 20);
    HeapUse use;
    const auto run_passes = [&](int passes) {
        for (int i = 0; i < passes; ++i) {
            const HeapUse pass = heap_use_of([&] { h.mixer->playing_pass(); });
            use.allocations += pass.allocations;
            use.releases += pass.releases;
            out.clear();
            h.drain(out);
        }
    };
    run_passes(40);  // strips, delay lines and queues come into being
    ASSERT_EQ(h.mixer->audio_worker_count(), 2u);

    use = {};
    run_passes(200);
    EXPECT_EQ(use.allocations, 0);
    EXPECT_EQ(use.releases, 0);

    // New settings in a new snapshot reach the strips without allocating.
    p.tracks.edit(0).fx.eq.mid_gain_db = -4.0f;
    p.tracks.edit(2).gain_db = -3.0f;
    p.master_fx.limiter.ceiling_dbtp = -2.0f;
    p.mark_changed();
    h.publish(p);
    use = {};
    run_passes(100);
    EXPECT_EQ(use.allocations, 0);
    EXPECT_EQ(use.releases, 0);
}

// The output callback in every state it meets (stopped, playing, dropping stale
// frames, running dry, the end of the range, the chime) and the streams' error
// and server reports: no allocation, no release, a long error text included.
TEST(RealtimeCallbacks, NeitherAllocateNorFree) {
    auto shared = std::make_shared<EngineShared>();
    auto [producer, consumer] = SpscRing<RingFrame>::create(8192);
    OutputCallbackState output(shared, std::move(consumer), 2, 48000);
    std::vector<float> buffer(2 * 480);
    const std::string long_text(1000, 'x');

    auto recorder = std::make_shared<RecorderShared>();
    auto [input_producer, input_consumer] = SpscRing<float>::create(4096);
    InputCallbackState input;
    input.shared = recorder;
    input.ring = std::move(input_producer);
    input.device_channels = 2;
    input.channels = 2;
    const std::vector<float> captured(2 * 480, 0.25f);

    const HeapUse use = heap_use_of([&] {
        output_callback(output, buffer, 0);  // stopped
        play_from(*shared, 0);
        const std::uint64_t g = shared->seek_generation.load();
        for (std::uint64_t i = 0; i < 100; ++i)
            producer.push({i, g - 1, 0.5f, 0.5f});
        for (std::uint64_t i = 0; i < 1000; ++i)
            producer.push({i, g, 0.1f, -0.1f});
        output_callback(output, buffer, 4000);  // stale frames, then the programme
        output_callback(output, buffer, 4000);
        output_callback(output, buffer, 4000);  // runs dry
        shared->end_frame_position.store(1100);
        shared->end_position.store(1101);
        shared->end_generation.store(g);
        for (std::uint64_t i = 1000; i < 1101; ++i)
            producer.push({i, g, 0.1f, -0.1f});
        shared->chime_counter.fetch_add(1);
        for (int i = 0; i < 20; ++i)
            output_callback(output, buffer, 4000);  // the end, heard later; the chime
        output_stream_error(*shared, long_text);
        output_stream_error(*shared, "a second error");
        output_server_underrun(output, 100);
        output_server_underrun(output, std::nullopt);
        output_stream_suspended(output, true);
        output_stream_suspended(output, false);
        output_clock_measured(output, StreamClock{4000, 0, true, steady_now_ns()});

        for (int i = 0; i < 12; ++i)
            input_callback(input, captured);  // fills the ring, then drops frames
        input_stream_error(*recorder, long_text);
        input_server_overflow(*recorder);
    });
    EXPECT_EQ(use.allocations, 0);
    EXPECT_EQ(use.releases, 0);

    // What the callbacks left reached their readers.
    EXPECT_FALSE(shared->playing.load());
    EXPECT_EQ(shared->position.load(), 1101u);
    EXPECT_TRUE(shared->stream_error.load());
    EXPECT_EQ(shared->stream_error_note.take(), long_text.substr(0, StreamErrorNote::kCapacity));
    EXPECT_EQ(shared->server_underruns.load(), 2u);
    EXPECT_GT(recorder->dropped_frames.load(), 0u);
    EXPECT_TRUE(recorder->device_failed.load());
    EXPECT_EQ(recorder->device_error_note.take(), long_text.substr(0, StreamErrorNote::kCapacity));
    EXPECT_EQ(recorder->server_overflows.load(), 1u);
}
