/*
 * Builds the benchmark project that the live-mix cases play and times the mixer thread rendering
 * it. `make_strip_project` makes each track's tone-over-noise asset with `material`, tiles clips
 * of it across the timeline, turns on every strip block, learns the noise profile from the first
 * second, then enables the master bus. `time_mixer` seeks the engine to a position under a new
 * seek generation, starts playback, and drains the ring until enough frames of that generation
 * arrive.
 */
#include "strip_project.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/engine/mixer_thread.hpp"

namespace quillet::bench {

namespace {

// The first second is the floor alone (the noise profile is learned from it).
core::AssetRef material(std::uint64_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    // Pitch repeats every seven seeds: seed 1 gives 220 Hz, seed 7 gives 880 Hz, and seed 8 gives
    // 220 Hz again.
    const double freq = 110.0 * (1 + seed % 7);
    std::vector<float> l(frames), r(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        // The first kStripRate frames, one second, carry no tone, so the noise profile learned
        // from them sees only the floor.
        const float tone =
            i < kStripRate
                ? 0.0f
                : 0.3f *
                      static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / kStripRate));
        l[i] = tone + noise(rng);
        r[i] = 0.8f * tone + noise(rng);
    }
    auto asset = core::Asset::from_stereo_samples("bench", kStripRate, l, r);
    // A failed asset build yields a null AssetRef rather than an error.
    return asset ? *asset : nullptr;
}

settings::TrackFxConfig every_block() {
    settings::TrackFxConfig c;
    c.noise_reduction.enabled = true;
    c.gate.enabled = true;
    c.gate.threshold_db = -60.0f;
    c.eq.enabled = true;
    c.eq.high_pass_hz = 80.0f;
    c.eq.low_gain_db = 3.0f;
    c.eq.mid_gain_db = -4.0f;
    c.eq.high_gain_db = 2.0f;
    c.eq.low_pass_hz = 16000.0f;
    c.deesser.enabled = true;
    c.compressor.enabled = true;
    c.delay.enabled = true;
    c.reverb.enabled = true;
    return c;
}

}  // namespace

core::Project make_strip_project(std::size_t tracks, std::uint64_t frames,
                                 std::uint64_t tile_frames, std::size_t distinct_assets) {
    // A tile of zero means one clip spanning all frames. With 100000 frames and tile 48000, clips
    // start at 0, 48000 and 96000, and the last one is 4000 frames long.
    const std::uint64_t tile = tile_frames == 0 ? frames : std::min(tile_frames, frames);
    core::Project p;
    std::vector<core::AssetRef> assets;
    for (std::size_t i = 0; i < tracks; ++i) {
        core::Track t = core::Track::create("Track", p.tracks.size());
        // Assets are made lazily in index order. With three distinct assets, tracks 0 to 2 create
        // them and track 3 reuses asset 0; seeds start at 1.
        const std::size_t k = distinct_assets == 0 ? i : i % distinct_assets;
        if (k >= assets.size())
            assets.push_back(material(tile, static_cast<unsigned>(k + 1)));
        const core::AssetRef asset = assets[k];
        for (std::uint64_t start = 0; start < frames; start += tile) {
            core::Clip c;
            c.id = core::next_object_id();
            c.name = "clip";
            c.asset = asset;
            c.timeline_start = start;
            c.length = std::min(tile, frames - start);
            t.clips.push_back(std::move(c));
        }
        t.fx = every_block();
        // Pan cycles through -0.3, 0 and 0.3.
        t.pan = static_cast<float>(i % 3) * 0.3f - 0.3f;
        p.tracks.push_back(std::move(t));
    }
    // The selection spans the toneless first second and is cleared once the profile is captured.
    p.selection = core::Selection{std::nullopt, 0, kStripRate};
    (void)p.capture_noise_profile();
    p.selection.reset();
    p.master_fx.eq.enabled = true;
    p.master_fx.eq.low_gain_db = 2.0f;
    p.master_fx.compressor.enabled = true;
    p.master_fx.limiter.enabled = true;
    p.mark_changed();
    return p;
}

double time_mixer(engine::Engine& engine, engine::SpscRing<engine::RingFrame>::Consumer& consumer,
                  std::uint64_t from, std::size_t frames) {
    engine::EngineShared& s = *engine.shared;
    const auto t0 = std::chrono::steady_clock::now();
    // Position and render_from are stored before the generation is bumped, so frames tagged g come
    // from `from`.
    s.position.store(from, std::memory_order_release);
    s.render_from.store(from, std::memory_order_release);
    const std::uint64_t g = s.seek_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
    s.playing.store(true, std::memory_order_release);
    engine::wake_mixer(s);
    std::size_t got = 0;
    while (got < frames) {
        auto pieces = consumer.read_available(4096);
        if (pieces.size() == 0) {
            // The ring holds the whole run: a nap keeps this thread off the core
            // the mixer needs.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i)
            got += pieces[i].generation == g ? 1 : 0;
        consumer.consume(pieces.size());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.playing.store(false, std::memory_order_release);
    return seconds;
}

}  // namespace quillet::bench
