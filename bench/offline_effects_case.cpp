// quillet-bench offline-effects: what the interface waits for when an offline
// effect runs over a whole project of eight stereo tracks of ten minutes at
// 48 kHz (no selection), and the anonymous memory it adds at its peak.
// Baseline, same run: the eight tracks rendered and written as new assets with
// no transform, as many side by side as the effect runs. The result is
// Amplify's time over the baseline's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/offline_effect.hpp"
#include "quillet/core/project.hpp"

namespace {

using namespace quillet;
using bench::print_figure;
using bench::print_result;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kTenMinutes = 600ull * kRate;
constexpr std::size_t kTracks = 8;

// Anonymous resident memory of this process in bytes.
std::uint64_t anon_bytes() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "RssAnon:") {
            std::uint64_t kib = 0;
            in >> kib;
            return kib * 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

// Runs `fn` while a sampler watches the anonymous memory; returns the seconds
// and the peak added over what was there before.
struct Measure {
    double seconds = 0.0;
    double peak_added_mib = 0.0;
};
Measure measure(const std::function<void()>& fn) {
    const std::uint64_t before = anon_bytes();
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            peak = std::max(peak.load(), anon_bytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    done = true;
    sampler.join();
    return {s, static_cast<double>(peak.load() - std::min(peak.load(), before)) / 1048576.0};
}

core::AssetRef make_material(unsigned seed) {
    std::vector<float> left(kTenMinutes), right(kTenMinutes);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    constexpr double k = 2.0 * std::numbers::pi / kRate;
    const double f0 = 110.0 * (1 + seed % 5);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i);
        left[i] = static_cast<float>(0.3 * std::sin(k * f0 * t)) + noise(rng);
        right[i] = static_cast<float>(0.3 * std::sin(k * 1.5 * f0 * t)) + noise(rng);
    }
    auto asset = core::Asset::from_stereo_samples("Take", kRate, left, right);
    return asset ? *asset : nullptr;
}

int run(const std::vector<std::string>&) {
    core::Project project(kRate);
    for (std::size_t t = 0; t < kTracks; ++t) {
        core::AssetRef material = make_material(static_cast<unsigned>(t + 1));
        if (!material) {
            fmt::print("could not write the material\n");
            return 1;
        }
        core::Track track = core::Track::create("Track", project.tracks.size());
        core::Clip c;
        c.id = core::next_object_id();
        c.name = "Take";
        c.asset = material;
        c.length = material->frames();
        c.gain_db = -2.0f;
        track.clips.push_back(std::move(c));
        project.tracks.push_back(std::move(track));
    }
    const std::size_t workers = std::min<std::size_t>(kTracks, base::worker_count());
    const double buffers_mib = workers * 2.0 * kTenMinutes * sizeof(float) / 1048576.0;
    print_figure("workers", static_cast<double>(workers), "threads");
    print_figure("one_track_buffers_times_workers", buffers_mib, "MiB");

    // The baseline: render and write each track, `workers` at a time.
    const Measure base = measure([&] {
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                std::vector<float> l(kTenMinutes), r(kTenMinutes);
                for (std::size_t t = w; t < kTracks; t += workers) {
                    std::fill(l.begin(), l.end(), 0.0f);
                    std::fill(r.begin(), r.end(), 0.0f);
                    core::render_clips(project.tracks[t].clips, 0, l, r);
                    (void)core::Asset::from_stereo_samples("copy", kRate, l, r);
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
    });
    print_figure("baseline_render_and_write_seconds", base.seconds, "s");
    print_figure("baseline_peak_added", base.peak_added_mib, "MiB");

    struct Named {
        const char* name;
        core::Effect effect;
    };
    settings::NoiseProfile profile;
    profile.fft_size = 2048;
    profile.bin_floor.assign(1025, 0.001f);
    settings::CompressorConfig compressor;
    settings::ParametricEqConfig eq;
    eq.mid_gain_db = 3.0f;
    const Named effects[] = {
        {"amplify", {core::Effect::Amplify{3.0f}}},
        {"loudness_normalize", {core::Effect::LoudnessNormalize{-16.0f, -1.0f}}},
        {"parametric_eq", {core::Effect::ParametricEq{eq}}},
        {"compressor", {core::Effect::Compressor{compressor}}},
        {"noise_reduction", {core::Effect::NoiseReduction{profile, {}}}},
        {"reverb", {core::Effect::StereoReverb{{}}}},
    };
    double amplify_seconds = 0.0;
    bool ok = true;
    for (const Named& e : effects) {
        const Measure m =
            measure([&] { ok = ok && core::apply_offline_effect(project, e.effect); });
        // The new files go with the undone edit's redo entry.
        project.undo();
        project.redo_stack.clear();
        print_figure(fmt::format("{}_seconds", e.name), m.seconds, "s");
        print_figure(fmt::format("{}_peak_added", e.name), m.peak_added_mib, "MiB");
        print_figure(fmt::format("{}_peak_over_buffers", e.name), m.peak_added_mib / buffers_mib,
                     "x");
        if (std::string_view(e.name) == "amplify")
            amplify_seconds = m.seconds;
    }
    if (!ok) {
        fmt::print("an effect failed\n");
        return 1;
    }
    print_result(amplify_seconds / base.seconds, "x baseline (amplify)");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("offline-effects",
                   "six offline effects over 8 stereo tracks of 10 min at 48 kHz, seconds the "
                   "interface waits and peak memory added, against render-and-write",
                   run);
