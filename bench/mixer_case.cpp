// quillet-bench mixer [tracks] [seconds]: the live mix of a project whose tracks
// have every strip block enabled (a non-default EQ, a learned noise profile)
// plus the whole master bus, rendered by the mixer thread in 512-frame blocks at
// 48 kHz into its output ring, which this thread empties as fast as it fills.
// Prints the time per track per block, the number of such tracks the mixer can
// carry in 70 % of a block's real time, and the mixer against the offline mix of
// the same project rendered on one thread (the mixer has one).
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/offline_mix.hpp"
#include "quillet/core/project.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/mixer_thread.hpp"

namespace {

using namespace quillet;
constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kBlock = 512;
// One block's real time at 48 kHz, in milliseconds.
constexpr double kBlockMs = 1000.0 * kBlock / kRate;

// Speech-like material: a tone over a noise floor, the first second the floor
// alone (the noise profile is learned from it).
core::AssetRef material(std::uint64_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    const double freq = 110.0 * (1 + seed % 7);
    std::vector<float> l(frames), r(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        const float tone =
            i < kRate
                ? 0.0f
                : 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / kRate));
        l[i] = tone + noise(rng);
        r[i] = 0.8f * tone + noise(rng);
    }
    auto asset = core::Asset::from_stereo_samples("bench", kRate, l, r);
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

core::Project make_project(std::size_t tracks, std::uint64_t frames) {
    core::Project p;
    for (std::size_t i = 0; i < tracks; ++i) {
        core::Track t = core::Track::create("Track", p.tracks.size());
        core::Clip c;
        c.id = core::next_object_id();
        c.name = "clip";
        c.asset = material(frames, static_cast<unsigned>(i + 1));
        c.length = frames;
        t.clips.push_back(std::move(c));
        t.fx = every_block();
        t.pan = static_cast<float>(i % 3) * 0.3f - 0.3f;
        p.tracks.push_back(std::move(t));
    }
    p.selection = core::Selection{std::nullopt, 0, kRate};
    (void)p.capture_noise_profile();
    p.selection.reset();
    p.master_fx.eq.enabled = true;
    p.master_fx.eq.low_gain_db = 2.0f;
    p.master_fx.compressor.enabled = true;
    p.master_fx.limiter.enabled = true;
    p.mark_changed();
    return p;
}

// Seconds the mixer thread takes to put `frames` frames of a new generation
// into the ring, from the moment play starts there.
double time_mixer(engine::Engine& engine, engine::SpscRing<engine::RingFrame>::Consumer& consumer,
                  std::uint64_t from, std::size_t frames) {
    engine::EngineShared& s = *engine.shared;
    const auto t0 = std::chrono::steady_clock::now();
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

int run(const std::vector<std::string>& args) {
    const std::size_t tracks = args.size() > 0 ? std::stoul(args[0]) : 8;
    const double seconds = args.size() > 1 ? std::stod(args[1]) : 10.0;
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate) / kBlock * kBlock;
    // Room after the measured stretch, so play never reaches the project's end.
    const core::Project project = make_project(tracks, frames + 2 * kRate);

    // The mixer path: the real thread and ring. The ring holds the whole run and
    // the fill target is all of it, so the mixer never waits for this consumer,
    // however late a loaded machine wakes it.
    engine::Engine engine(project, nullptr);
    const std::uint64_t capacity = std::bit_ceil(static_cast<std::uint64_t>(frames) + kRate);
    auto [producer, consumer] = engine::SpscRing<engine::RingFrame>::create(capacity);
    if (auto started = engine.start_mixer(std::move(producer), capacity, kRate); !started) {
        fmt::print("mixer thread: {}\n", started.error());
        return 1;
    }
    // The offline mix of the same project and frames, on one thread. Its
    // chains are built outside the timing, as the mixer's are by the warm-up.
    std::vector<float> l(kBlock), r(kBlock);
    const auto time_offline = [&] {
        core::MixRenderContext context(project, frames + kRate);
        context.parallel_tracks = false;
        core::MixRenderCursor cursor(context, 0);
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t done = 0; done < frames; done += kBlock)
            cursor.next_block(l, r);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };

    // Warm up: the first pass makes every track's strip. Then the two paths
    // take turns, so a busy machine slows both alike; the best run of each
    // counts.
    time_mixer(engine, consumer, 0, kRate / 2);
    double mixer_s = 1e300;
    double offline_s = 1e300;
    for (int i = 0; i < 5; ++i) {
        mixer_s = std::min(mixer_s, time_mixer(engine, consumer, 0, frames));
        offline_s = std::min(offline_s, time_offline());
    }
    engine.stop_mixer();

    const double blocks = static_cast<double>(frames / kBlock);
    const double per_track_block_ms = mixer_s * 1000.0 / blocks / static_cast<double>(tracks);
    const double n = std::floor(0.7 * kBlockMs / per_track_block_ms);
    bench::print_figure("tracks", static_cast<double>(tracks), "tracks");
    bench::print_figure("mixer_realtime", seconds / mixer_s, "x");
    bench::print_figure("offline_one_thread_realtime", seconds / offline_s, "x");
    bench::print_figure("per_track_block", per_track_block_ms * 1000.0, "us");
    bench::print_figure("tracks_in_70pct_of_a_block", n, "tracks");
    bench::print_figure("mixer_vs_offline", mixer_s / offline_s, "ratio");
    bench::print_result(mixer_s / offline_s, "ratio");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("mixer", "live mix of every strip block and the master bus vs the offline mix",
                   run);
