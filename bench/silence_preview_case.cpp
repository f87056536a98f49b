// quillet-bench silence-preview: the Truncate Silence dialog on a 60-minute
// stereo 48 kHz project of four tracks of tones and pauses. The opening
// measures the window levels once; a slider change derives its report from
// them. Each is timed against Project::preview_silence on the same project in
// the same run, with the peak resident memory each adds. The result is one
// slider change's time as a share of the full preview's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/silence_levels.hpp"

namespace {

using namespace quillet;
using bench::best_seconds;
using bench::print_figure;
using bench::print_result;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kTenMinutes = 600ull * kRate;

std::uint64_t resident_bytes() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            std::uint64_t kib = 0;
            in >> kib;
            return kib * 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

// The peak resident memory added while `fn` runs, in MiB.
double peak_added_mib(const std::function<void()>& fn) {
    const std::uint64_t before = resident_bytes();
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            peak = std::max(peak.load(), resident_bytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    fn();
    done = true;
    sampler.join();
    return static_cast<double>(peak.load() - std::min(peak.load(), before)) / 1048576.0;
}

// Ten minutes of a tone that pauses for 0.3 to 2.3 s every few seconds; the
// pauses follow `pauses`, so tracks given the same one pause together.
core::AssetRef material(unsigned tone_seed, unsigned pauses) {
    std::vector<float> left(kTenMinutes), right(kTenMinutes);
    const double k = 2.0 * 3.141592653589793 * (110.0 * (tone_seed + 1)) / kRate;
    std::uint64_t x = pauses * 2654435761u + 1;
    std::uint64_t at = 0;
    while (at < kTenMinutes) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        const std::uint64_t tone = kRate * (2 + (x >> 60));
        const std::uint64_t pause = kRate * 3 / 10 + (x >> 40) % (2 * kRate);
        for (std::uint64_t i = at; i < std::min(at + tone, kTenMinutes); ++i)
            left[i] = right[i] = static_cast<float>(0.3 * std::sin(k * static_cast<double>(i)));
        at += tone + pause;
    }
    auto asset = core::Asset::from_stereo_samples("Take", kRate, left, right);
    return asset ? *asset : nullptr;
}

int run(const std::vector<std::string>&) {
    core::Project project(kRate);
    for (unsigned t = 0; t < 4; ++t) {
        core::Track track = core::Track::create("Track", project.tracks.size());
        for (std::uint64_t m = 0; m < 6; ++m) {
            core::AssetRef a = material(t, static_cast<unsigned>(m));
            if (!a) {
                fmt::print("could not write the material\n");
                return 1;
            }
            core::Clip c;
            c.id = core::next_object_id();
            c.name = "Take";
            c.asset = a;
            c.timeline_start = m * kTenMinutes;
            c.length = a->frames();
            track.clips.push_back(std::move(c));
        }
        project.tracks.push_back(std::move(track));
    }
    print_figure("threads", base::worker_count(), "threads");
    core::SilenceSettings settings;
    core::SilenceReport full;
    const double full_seconds = best_seconds(3, [&] { full = project.preview_silence(settings); });
    const double full_mib = peak_added_mib([&] { full = project.preview_silence(settings); });

    core::SilenceLevels levels = core::SilenceLevels::measure(project);
    const double opening_seconds = best_seconds(3, [&] {
        levels = core::SilenceLevels::measure(project);
        (void)levels.report(settings);
    });
    const double opening_mib = peak_added_mib([&] {
        const core::SilenceLevels again = core::SilenceLevels::measure(project);
        (void)again.report(settings);
    });
    core::SilenceSettings moved = settings;
    moved.min_silence_secs = 0.8f;
    core::SilenceReport changed;
    const double change_seconds = best_seconds(5, [&] { changed = levels.report(moved); });
    const double change_mib = peak_added_mib([&] { changed = levels.report(moved); });

    const bool same = levels.report(settings) == full && changed == project.preview_silence(moved);
    print_figure("full_preview_seconds", full_seconds, "s");
    print_figure("full_preview_peak_added", full_mib, "MiB");
    print_figure("opening_seconds", opening_seconds, "s");
    print_figure("opening_over_full_preview", opening_seconds / full_seconds, "x");
    print_figure("opening_peak_added", opening_mib, "MiB");
    print_figure("slider_change_seconds", change_seconds, "s");
    print_figure("slider_change_peak_added", change_mib, "MiB");
    print_figure("gaps", static_cast<double>(full.gaps), "gaps");
    if (!same) {
        fmt::print("the cached report differs from the full preview\n");
        return 1;
    }
    print_result(100.0 * change_seconds / full_seconds, "% of the full preview (slider change)");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("silence-preview",
                   "Truncate Silence preview over 60 min x 4 stereo tracks: opening and one "
                   "slider change from cached levels, against the full preview",
                   run);
