// quillet-bench spectrogram:
//
// One tile: a 768 x 256 tile at FFT size 4096 from a 60-minute stereo 48 kHz
// asset over 10 seconds, 10 minutes and the whole 60 minutes, on 2 threads;
// the time of each and the peak growth of anonymous resident memory while it
// runs (the asset's mapped pages are already resident from its peak pyramid,
// so what grows is what the job allocates). The baseline is the 10-second
// tile; the result is the 60-minute time over it. A job that first copied the
// range into one mono buffer would need 691 MB for the hour.
//
// Scrolling: 16 one-hour clips in Spectrogram view on headless frames (the
// counting texture service), scrolled for 3 seconds at 60 frames a second,
// then stopped; the jobs started, the tiles stored that the final view does
// not show, and the time from the stop until every clip shows its own tile,
// against a cold request of the final view.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/timeline/spectrogram_tile_job.hpp"

namespace quillet::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kHour = 3600ull * kRate;

core::AssetRef hour_asset() {
    auto writer = core::SampleFileWriter::create();
    if (!writer)
        return nullptr;
    std::vector<float> block(2 * 65536);
    for (std::uint64_t first = 0; first < kHour; first += 65536) {
        const std::uint64_t n = std::min<std::uint64_t>(65536, kHour - first);
        for (std::uint64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(first + i) / kRate;
            // A tone that glides over each minute, so columns differ.
            const double hz = 200.0 + 3000.0 * std::fmod(t, 60.0) / 60.0;
            block[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * std::fmod(t, 60.0)));
            block[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * M_PI * 660 * t));
        }
        if (!writer->write(std::span<const float>(block.data(), n * 2)))
            return nullptr;
    }
    auto file = std::move(*writer).finish();
    if (!file)
        return nullptr;
    auto asset =
        core::Asset::from_temp_file("bench", std::nullopt, kRate, 2, kHour, std::move(*file));
    return asset ? *asset : nullptr;
}

// Anonymous resident memory in MB: resident minus file-backed pages.
double anon_resident_mb() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0, resident = 0, shared = 0;
    if (!(statm >> size >> resident >> shared))
        return 0.0;
    return static_cast<double>(resident - std::min(resident, shared)) *
           static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Peak growth of anonymous resident memory while `work` runs, sampled. Freed
// memory goes back to the system first, so what the work allocates shows.
double peak_growth_mb(const std::function<void()>& work) {
    malloc_trim(0);
    const double before = anon_resident_mb();
    std::atomic<bool> done{false};
    std::atomic<double> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            const double now = anon_resident_mb();
            if (now > peak.load())
                peak.store(now);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    work();
    done = true;
    sampler.join();
    return std::max(peak.load(), anon_resident_mb()) - before;
}

struct TileFigures {
    double seconds;
    double growth_mb;
};

TileFigures one_tile(const core::AssetRef& asset, std::uint64_t frames) {
    dsp::SpectrogramSettings settings;
    settings.fft_size = 4096;
    const ui::SpectrogramTileKey key =
        ui::spectrogram_tile_key(asset->id(), 0, frames, 768.0f, 256.0f, settings);
    std::size_t checksum = 0;
    auto tile = [&] {
        base::run_with_thread_limit(
            2, [&] { checksum += ui::spectrogram_tile_pixels(settings, key, *asset)[4096]; });
    };
    tile();  // warms the plan and the pool
    const double growth = peak_growth_mb(tile);
    const double seconds = best_seconds(7, tile);
    static volatile std::size_t sink = 0;
    sink = sink + checksum;
    return {seconds, growth};
}

// ---- scrolling ----

struct Window {
    // Tall enough for 16 rows of the new-track height.
    static constexpr gui::Vec2 kSize{1400, 2600};
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless(kSize);
    std::unique_ptr<ui::App> app = ui::App::create(*gui, Clock::now(), {"quillet"});

    void frame() {
        gui::FrameInput input;
        input.frame_seconds = 1.0f / 60.0f;
        gui->begin_frame(input, kSize, false);
        ui::update(*app, *gui);
        gui->end_frame();
    }
    // Frames until every clip paints its own tile; the seconds that took.
    double until_all_own(std::size_t clips) {
        const auto t0 = Clock::now();
        for (;;) {
            const std::uint64_t own = app->spectrogram_cache.own_paints;
            const std::uint64_t stand_in = app->spectrogram_cache.stand_in_paints;
            frame();
            const std::uint64_t own_now = app->spectrogram_cache.own_paints - own;
            const std::uint64_t painted =
                own_now + app->spectrogram_cache.stand_in_paints - stand_in;
            if (painted != clips) {
                fmt::print(stderr, "{} of {} clips in view\n", painted, clips);
                return -1.0;
            }
            if (own_now == clips)
                return std::chrono::duration<double>(Clock::now() - t0).count();
            if (Clock::now() - t0 > std::chrono::seconds(120))
                return -1.0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

int scrolling(const core::AssetRef& asset) {
    constexpr std::size_t kClips = 16;
    Window w;
    ui::App& app = *w.app;
    core::Project project(kRate);
    // Each track shows the hour from a minute later than the one above, so no
    // two clips share a tile.
    for (std::size_t t = 0; t < kClips; ++t) {
        project.add_track_with_asset(asset, 0);
        core::Track& track = project.tracks.edit(t);
        track.view_mode = core::ViewMode::Spectrogram;
        core::Clip& clip = track.clips.front();
        clip.source_offset = 60ull * kRate * t;
        clip.length = kHour - clip.source_offset;
    }
    app.project = std::move(project);
    app.timeline_view.pixels_per_second = 20.0;
    app.timeline_view.scroll_seconds = 0.0;
    w.frame();

    // 3 seconds of scrolling at 60 frames a second, 2 seconds of audio a frame.
    const auto start = Clock::now();
    int frames = 0;
    while (Clock::now() - start < std::chrono::seconds(3)) {
        app.timeline_view.scroll_seconds += 2.0;
        w.frame();
        ++frames;
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (frames + 1));
    }
    const std::uint64_t started_while_scrolling = app.spectrogram_cache.jobs_started;
    const double settle = w.until_all_own(kClips);
    const std::uint64_t stale = app.spectrogram_cache.tiles_stored - kClips;
    print_figure("scroll frames", frames, "");
    print_figure("jobs started while scrolling", static_cast<double>(started_while_scrolling), "");
    print_figure("jobs started in all", static_cast<double>(app.spectrogram_cache.jobs_started),
                 "");
    print_figure("stale tiles stored", static_cast<double>(stale), "");
    print_figure("stop to every clip's own tile", settle * 1e3, "ms");

    // Baseline: the final view requested cold (nothing pending, nothing kept).
    while (!app.spectrogram_cache.pending.empty()) {
        w.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ui::clear_spectrogram_cache(app);
    const double cold = w.until_all_own(kClips);
    print_figure("cold request of the final view", cold * 1e3, "ms");
    if (settle > 0 && cold > 0)
        print_figure("stop to own tiles / cold", settle / cold, "");
    return settle < 0 || cold < 0 ? 1 : 0;
}

int run(const std::vector<std::string>& /*args*/) {
    const fs::path config = fs::temp_directory_path() / "quillet-bench-spectrogram";
    fs::create_directories(config / "quillet");
    std::ofstream(config / "quillet" / "language.txt") << "en";
    std::ofstream(config / "quillet" / "tour_seen_v1.txt") << "1";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The update check reaches no server: a closed loopback port.
    setenv("QUILLET_UPDATE_URL", "http://127.0.0.1:9/quillet/latest.json", 1);

    const core::AssetRef asset = hour_asset();
    if (!asset) {
        fmt::print(stderr, "cannot build the asset\n");
        return 1;
    }
    const TileFigures ten_s = one_tile(asset, 10ull * kRate);
    const TileFigures ten_min = one_tile(asset, 600ull * kRate);
    const TileFigures hour = one_tile(asset, kHour);
    print_figure("10 s tile", ten_s.seconds * 1e3, "ms");
    print_figure("10 min tile", ten_min.seconds * 1e3, "ms");
    print_figure("60 min tile", hour.seconds * 1e3, "ms");
    print_figure("10 s tile peak growth", ten_s.growth_mb, "MB");
    print_figure("10 min tile peak growth", ten_min.growth_mb, "MB");
    print_figure("60 min tile peak growth", hour.growth_mb, "MB");
    print_figure("60 min growth over 10 s growth", hour.growth_mb - ten_s.growth_mb, "MB");

    if (scrolling(asset) != 0)
        fmt::print("scrolling: the clips did not all get their own tiles\n");

    print_result(hour.seconds / ten_s.seconds, "ratio (60-minute tile time / 10-second tile time)");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("spectrogram",
                   "one 768 x 256 tile over 10 s, 10 min and 60 min; tiles while scrolling", run);

}  // namespace quillet::bench
