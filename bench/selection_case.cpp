// quillet-bench selection: what the interface waits for in two selection
// operations, both run on its thread.
//  - A tempo change (x1.25) of ten minutes on eight stereo tracks at 48 kHz.
//    Baseline: the bare time stretch of the eight renders one after another.
//  - A silence preview over sixty minutes of stereo with a pause every ten
//    seconds. Baseline: the whole-buffer way, rendering the analysis mix of
//    the hour and scanning it.
// The result is the sum of the two waits.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench_case.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/time_pitch.hpp"

namespace {

using namespace quillet;
using bench::best_seconds;
using bench::print_figure;
using bench::print_result;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kTenMinutes = 600ull * kRate;
constexpr std::size_t kTracks = 8;

// Ten minutes of a changing chord over a little noise, silent for one second
// in every ten.
core::AssetRef make_material() {
    std::vector<float> left(kTenMinutes), right(kTenMinutes);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    constexpr double k = 2.0 * std::numbers::pi / kRate;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (i % (10 * kRate) >= 9 * kRate) {
            left[i] = right[i] = 0.0f;
            continue;
        }
        const double t = static_cast<double>(i);
        const double f0 =
            110.0 * std::pow(2.0, std::fmod(std::floor(t / (kRate / 2)) * 5.0, 24.0) / 12.0);
        left[i] = static_cast<float>(0.3 * std::sin(k * f0 * t)) + noise(rng);
        right[i] = static_cast<float>(0.3 * std::sin(k * 1.5 * f0 * t)) + noise(rng);
    }
    auto asset = core::Asset::from_stereo_samples("Session take", kRate, left, right);
    return asset ? *asset : nullptr;
}

core::Clip clip_at(const core::AssetRef& asset, std::uint64_t start) {
    core::Clip c;
    c.id = core::next_object_id();
    c.name = asset->name();
    c.asset = asset;
    c.timeline_start = start;
    c.length = asset->frames();
    return c;
}

int run(const std::vector<std::string>& args) {
    // "tempo" or "silence" runs one half alone (for profiling).
    const std::string only = args.empty() ? std::string() : args.front();
    const core::AssetRef material = make_material();
    if (!material) {
        fmt::print("could not write the material\n");
        return 1;
    }
    print_figure("threads", base::worker_count(), "threads");

    // Eight tracks of ten minutes, the whole project changed.
    core::Project tempo(kRate);
    for (std::size_t t = 0; t < kTracks; ++t) {
        core::Track track = core::Track::create("Track", tempo.tracks.size());
        track.clips.push_back(clip_at(material, 0));
        tempo.tracks.push_back(std::move(track));
    }
    bool ok = true;
    double tempo_wait = 0.0, preview_wait = 0.0;
    if (only != "silence") {
        tempo_wait = best_seconds(2, [&] {
            ok = ok && tempo.apply_time_pitch(core::TimePitchMode::Tempo, 1.25f).has_value();
            tempo.undo();
        });
        const double tempo_baseline = best_seconds(1, [&] {
            std::vector<float> l(kTenMinutes), r(kTenMinutes);
            for (std::size_t t = 0; t < kTracks; ++t) {
                core::render_clips(tempo.tracks[t].clips, 0, l, r);
                const auto out = dsp::time_stretch(l, r, kRate, 1.25f);
                ok = ok && out.left.size() == 480 * kRate;
            }
        });
        print_figure("tempo_change_seconds", tempo_wait, "s");
        print_figure("tempo_baseline_serial_stretch_seconds", tempo_baseline, "s");
    }
    if (only != "tempo") {
        // One track of sixty minutes.
        core::Project hour(kRate);
        core::Track track = core::Track::create("Hour", 0);
        for (std::uint64_t m = 0; m < 6; ++m)
            track.clips.push_back(clip_at(material, m * kTenMinutes));
        hour.tracks.push_back(std::move(track));
        core::SilenceReport report;
        preview_wait = best_seconds(3, [&] { report = hour.preview_silence({}); });
        std::size_t baseline_ranges = 0;
        const double preview_baseline = best_seconds(1, [&] {
            const auto mix = hour.render_analysis_mix();
            baseline_ranges = core::detect_keep_ranges(mix->left, mix->right, kRate, {}).size();
        });
        ok = ok && report.gaps + 1 == baseline_ranges;
        print_figure("silence_preview_seconds", preview_wait, "s");
        print_figure("silence_preview_baseline_whole_mix_seconds", preview_baseline, "s");
        print_figure("silence_gaps_found", static_cast<double>(report.gaps), "gaps");
    }
    if (!ok) {
        fmt::print("a selection operation failed or disagreed with its baseline\n");
        return 1;
    }
    print_result(tempo_wait + preview_wait, "s");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("selection",
                   "tempo change of 10 min x 8 tracks and silence preview over 60 min stereo, "
                   "seconds the interface waits",
                   run);
