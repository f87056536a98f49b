// quillet-bench mixer [tracks] [seconds]: the live mix of a project whose tracks
// have every strip block enabled (a non-default EQ, a learned noise profile)
// plus the whole master bus, rendered by the mixer thread in 512-frame blocks at
// 48 kHz into its output ring, which this thread empties as fast as it fills.
// Prints the time per track per block, the number of such tracks the mixer can
// carry in 70 % of a block's real time, and the mixer against the offline mix of
// the same project rendered on one thread (the mixer without audio workers).
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/offline_mix.hpp"
#include "quillet/core/project.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/mixer_thread.hpp"
#include "quillet/engine/realtime_priority.hpp"
#include "strip_project.hpp"

namespace {

using namespace quillet;
using bench::kStripBlock;
using bench::kStripRate;
constexpr std::uint32_t kRate = kStripRate;
constexpr std::size_t kBlock = kStripBlock;
constexpr double kBlockMs = bench::kStripBlockMs;

int run(const std::vector<std::string>& args) {
    const std::size_t tracks = args.size() > 0 ? std::stoul(args[0]) : 8;
    const double seconds = args.size() > 1 ? std::stod(args[1]) : 10.0;
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate) / kBlock * kBlock;
    // Room after the measured stretch, so play never reaches the project's end.
    const core::Project project = bench::make_strip_project(tracks, frames + 2 * kRate);

    // The mixer path: the real thread and ring. The ring holds the whole run and
    // the fill target is all of it, so the mixer never waits for this consumer,
    // however late a loaded machine wakes it.
    engine::Engine engine(project, nullptr);
    // Against the offline mix on one thread: the mixer alone, no audio workers.
    engine.audio_workers = 0;
    const std::uint64_t capacity = std::bit_ceil(static_cast<std::uint64_t>(frames) + kRate);
    auto [producer, consumer] = engine::SpscRing<engine::RingFrame>::create(capacity);
    if (auto started = engine.start_mixer(std::move(producer), capacity, kRate); !started) {
        fmt::print("mixer thread: {}\n", started.error());
        return 1;
    }
    // The offline mix of the same project and frames, on one thread. Its
    // chains are built outside the timing, as the mixer's are by the warm-up.
    // It runs on a thread with the mixer's scheduling, so that on a busy machine
    // the two are preempted alike.
    std::vector<float> l(kBlock), r(kBlock);
    const auto time_offline = [&] {
        double seconds = 0.0;
        std::thread offline([&] {
            (void)engine::raise_current_audio_thread(engine::AudioThreadRole::Mixing);
            core::MixRenderContext context(project, frames + kRate);
            context.parallel_tracks = false;
            core::MixRenderCursor cursor(context, 0);
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t done = 0; done < frames; done += kBlock)
                cursor.next_block(l, r);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
        offline.join();
        return seconds;
    };

    // Warm up: the first pass makes every track's strip. Then the two paths
    // take turns, so a busy machine slows both alike; the best run of each
    // counts.
    bench::time_mixer(engine, consumer, 0, kRate / 2);
    double mixer_s = 1e300;
    double offline_s = 1e300;
    for (int i = 0; i < 5; ++i) {
        mixer_s = std::min(mixer_s, bench::time_mixer(engine, consumer, 0, frames));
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
