// What the mixer thread plays equals what the offline mix renders for export,
// sample for sample, whatever the number of audio workers sharing its tracks:
// the live mix runs on its own thread and the test drains the ring at device
// pace, the way the output callback does. The live stream starts
// with the chain's pre-roll (the offline mix drops it) and fades in over its
// first 64 frames; at a device rate other than the project's it passes the
// real-time converter and the soft clip once more.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "mix_fixtures.hpp"
#include "quillet/core/mix_rules.hpp"
#include "quillet/core/offline_mix.hpp"
#include "quillet/dsp/resampler.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/mixer_thread.hpp"

using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kClipFrames = 3 * kRate;
// The live stream fades in over this many frames after a jump.
constexpr std::size_t kFadeInFrames = 64;

// A tone over a noise floor; the first half second is the floor alone, for
// learning a noise profile from.
core::AssetRef programme(double freq, float tone, float floor) {
    return make_asset(kClipFrames, kRate, [=](std::uint64_t i, int c) {
        const float t =
            i < kRate / 2
                ? 0.0f
                : tone * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / kRate));
        return t + fixture_noise(i, c, floor);
    });
}

// Every block of the strip on track 0 (the noise reducer with a profile learned
// from the floor), a different strip on track 1, and the whole master bus.
core::Project full_chain() {
    core::Project p;
    add_track(p, {make_clip(programme(220.0, 0.4f, 0.02f), 0, kClipFrames)});
    add_track(p, {make_clip(programme(1375.0, 0.3f, 0.01f), 2000, kClipFrames)});
    p.selection = core::Selection{p.tracks[0].id, 0, kRate / 2};
    EXPECT_TRUE(p.capture_noise_profile().has_value());
    p.selection.reset();

    auto& a = p.tracks.edit(0);
    a.fx.noise_reduction.enabled = true;
    a.fx.gate.enabled = true;
    a.fx.gate.threshold_db = -50.0f;
    a.fx.eq.enabled = true;
    a.fx.eq.high_pass_hz = 80.0f;
    a.fx.eq.low_gain_db = 4.0f;
    a.fx.eq.mid_gain_db = -3.0f;
    a.fx.eq.high_gain_db = 2.0f;
    a.fx.eq.low_pass_hz = 15000.0f;
    a.fx.deesser.enabled = true;
    a.fx.compressor.enabled = true;
    a.fx.compressor.threshold_db = -24.0f;
    a.fx.delay.enabled = true;
    a.fx.delay.delay_ms = 60.0f;
    a.fx.reverb.enabled = true;
    a.gain_db = -2.0f;
    a.pan = -0.3f;

    auto& b = p.tracks.edit(1);
    b.fx.eq.enabled = true;
    b.fx.eq.mid_gain_db = 5.0f;
    b.fx.compressor.enabled = true;
    b.fx.reverb.enabled = true;
    b.pan = 0.6f;

    p.master_fx.eq.enabled = true;
    p.master_fx.eq.low_gain_db = 2.0f;
    p.master_fx.compressor.enabled = true;
    p.master_fx.compressor.threshold_db = -20.0f;
    p.master_fx.limiter.enabled = true;
    p.master_fx.limiter.input_drive_db = 6.0f;
    p.master_gain_db = 1.5f;
    p.mark_changed();
    return p;
}

// Who is heard and how loud: two soloed tracks (one of them also muted) with
// automation, gain and pan, one unsoloed track that must stay silent, and the
// limiter. No track has latency, so automation lines up in both mixes.
core::Project levels() {
    core::Project p;
    add_track(p, {make_clip(programme(330.0, 0.5f, 0.05f), 0, kClipFrames)});
    add_track(p, {make_clip(programme(880.0, 0.5f, 0.05f), 0, kClipFrames)});
    add_track(p, {make_clip(programme(110.0, 0.9f, 0.05f), 0, kClipFrames)});
    auto& a = p.tracks.edit(0);
    a.solo = true;
    a.gain_db = -3.0f;
    a.pan = 0.8f;
    a.volume_automation = {{8000, -30.0f}, {20000, 6.0f}, {26000, -70.0f}, {30000, 20.0f}};
    auto& b = p.tracks.edit(1);
    b.solo = true;
    b.muted = true;
    b.pan = -1.0f;
    b.fx.delay.enabled = true;
    b.fx.delay.delay_ms = 40.0f;
    b.volume_automation = {{12000, 0.0f}, {16000, -59.0f}};
    p.master_fx.limiter.enabled = true;
    p.master_fx.limiter.input_drive_db = 9.0f;
    p.mark_changed();
    return p;
}

struct Stereo {
    std::vector<float> l, r;
};

// The live mix on its thread, drained by the test like a device: a buffer of
// 480 frames every 10 ms, only frames of the current generation.
Stereo play_live(const core::Project& project, std::uint32_t device_rate, std::size_t workers,
                 std::uint64_t from, std::size_t frames, float* latency_ms) {
    Engine engine(project, nullptr);
    engine.audio_workers = workers;
    const OutputRingSize size = output_ring_size(device_rate);
    auto [producer, consumer] = SpscRing<RingFrame>::create(size.capacity);
    EXPECT_TRUE(engine.start_mixer(std::move(producer), size.target_fill, device_rate));
    EngineShared& shared = *engine.shared;
    play_from(shared, from);
    const std::uint64_t generation = shared.seek_generation.load();

    Stereo out;
    const double step = static_cast<double>(kRate) / device_rate;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    auto next = std::chrono::steady_clock::now();
    while (out.l.size() < frames && std::chrono::steady_clock::now() < deadline) {
        next += 10ms;
        std::this_thread::sleep_until(next);
        for (std::size_t k = 0; k < 480 && out.l.size() < frames; ++k) {
            const RingFrame* f = consumer.peek();
            if (f == nullptr)
                break;
            const RingFrame frame = *f;
            consumer.pop();
            if (frame.generation != generation)
                continue;
            const auto expected_position =
                static_cast<std::uint64_t>(static_cast<double>(from) + out.l.size() * step);
            EXPECT_NEAR(static_cast<double>(frame.position), static_cast<double>(expected_position),
                        1.0)
                << out.l.size();
            out.l.push_back(frame.left);
            out.r.push_back(frame.right);
        }
    }
    EXPECT_EQ(out.l.size(), frames) << "the mixer did not deliver in time";
    *latency_ms = shared.latency_ms.load();
    return out;
}

// The offline mix as an export renders it: the pre-roll dropped.
Stereo render_offline(const core::Project& project, std::uint64_t from, std::size_t frames,
                      std::uint64_t* preroll) {
    core::MixRenderContext context(project, kClipFrames + kRate);
    *preroll = context.preroll();
    core::MixRenderCursor cursor(context, from);
    Stereo out;
    out.l.resize(frames);
    out.r.resize(frames);
    for (std::size_t done = 0; done < frames; done += 512) {
        const std::size_t n = std::min<std::size_t>(512, frames - done);
        cursor.next_block(std::span(out.l.data() + done, n), std::span(out.r.data() + done, n));
    }
    return out;
}

// The offline mix with its pre-roll kept (the stream the live chain puts out
// from its start), through the real-time converter in the mixer's 512-frame
// blocks and the soft clip.
Stereo render_offline_converted(const core::Project& project, std::uint32_t device_rate,
                                std::uint64_t from, std::size_t frames) {
    core::MixRenderContext context(project, kClipFrames + kRate);
    dsp::Resampler converter(2, kRate, device_rate, 512, dsp::ResamplerMode::Realtime);
    std::vector<float> l(512), r(512), interleaved(1024), converted;
    Stereo out;
    for (std::uint64_t pos = from; out.l.size() < frames; pos += 512) {
        core::render_mix_block(context, pos, l, r);
        for (std::size_t j = 0; j < 512; ++j) {
            interleaved[2 * j] = l[j];
            interleaved[2 * j + 1] = r[j];
        }
        converter.process(interleaved, converted);
        for (std::size_t j = 0; j + 1 < converted.size(); j += 2) {
            out.l.push_back(core::soft_clip(converted[j]));
            out.r.push_back(core::soft_clip(converted[j + 1]));
        }
    }
    out.l.resize(frames);
    out.r.resize(frames);
    return out;
}

}  // namespace

TEST(LiveMix, EqualsTheOfflineMix) {
    struct Case {
        const char* name;
        std::function<core::Project()> project;
        std::uint32_t device_rate;
        std::uint64_t from;
    };
    const Case cases[] = {
        {"every strip block and the master bus", full_chain, 48000, 4800},
        {"solo, mute, automation, gain and pan", levels, 48000, 6000},
        {"every block, played on a 44.1 kHz device", full_chain, 44100, 4800},
    };
    constexpr std::size_t kFrames = 28000;
    for (const std::size_t workers : {1, 2, 8})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(::testing::Message() << workers << " audio workers");
            const core::Project project = c.project();
            float latency_ms = 0.0f;
            const Stereo live =
                play_live(project, c.device_rate, workers, c.from, kFrames, &latency_ms);
            ASSERT_EQ(live.l.size(), kFrames);

            // Offline output frame j is live frame j + pre-roll at equal rates.
            std::size_t shift = 0;
            Stereo offline;
            if (c.device_rate == kRate) {
                std::uint64_t preroll = 0;
                offline = render_offline(project, c.from, kFrames, &preroll);
                EXPECT_NEAR(latency_ms, preroll * 1000.0 / kRate, 1e-3);
                ASSERT_LT(preroll + kFadeInFrames, kFrames / 2);
                shift = static_cast<std::size_t>(preroll);
            } else {
                offline = render_offline_converted(project, c.device_rate, c.from, kFrames);
            }

            double energy = 0.0;
            std::size_t compared = 0;
            for (std::size_t k = std::max<std::size_t>(shift, kFadeInFrames); k < kFrames; ++k) {
                const std::size_t j = k - shift;
                ASSERT_EQ(live.l[k], offline.l[j]) << "live frame " << k;
                ASSERT_EQ(live.r[k], offline.r[j]) << "live frame " << k;
                energy += static_cast<double>(live.l[k]) * live.l[k] + live.r[k] * live.r[k];
                ++compared;
            }
            // The comparison is over sound, not silence.
            EXPECT_GT(energy / static_cast<double>(compared), 1e-4);
        }
}
