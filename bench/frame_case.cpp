// quillet-bench frame: the interface thread's CPU for one frame (update plus
// render data, no GPU) on a headless window, with 32 tracks each holding a
// 1-hour clip: zoomed to fit and zoomed in, with the waveform cache warm and in
// the frame after a jump (every visible clip misses), and with more than 64
// clips in view (the cache then misses every frame). The baseline is the same
// frame with the 32 tracks empty, in the same run.
//
// The clips share one 1-hour asset at 8000 Hz so the run fits in memory; the
// columns read the same pyramid levels as at 48 kHz, only one level coarser
// when zoomed in. Playback needs the output engine and is not timed here.
//
// quillet-bench frame ruler: what the time ruler and the scroll footer add to
// that frame, with 64 tracks of 200 clips and 50 markers (the footer's
// overview draws every clip on every frame), zoomed to fit and zoomed in,
// against the same frames with both switched off, in the same run.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_case.hpp"
#include "quillet/au/au_catalogue.hpp"
#include "quillet/au/au_scan.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/plugins/au_chain.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 8000;
constexpr std::uint64_t kHour = 3600ull * kRate;
constexpr int kTracks = 32;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

core::AssetRef hour_asset() {
    std::vector<float> left(kHour);
    std::vector<float> right(kHour);
    std::uint32_t seed = 1;
    for (std::uint64_t i = 0; i < kHour; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        // A slow swell so the columns differ along the hour.
        const float env = 0.2f + 0.6f * static_cast<float>((i / kRate) % 60) / 60.0f;
        left[i] = env * noise;
        right[i] = 0.5f * env * noise;
    }
    auto a = core::Asset::from_stereo_samples("hour", kRate, left, right);
    if (!a) {
        fmt::print(stderr, "cannot build the asset\n");
        std::exit(1);
    }
    return *a;
}

struct Window {
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<ui::App> app =
        ui::App::create(*gui, std::chrono::steady_clock::now(), {"quillet"});

    void frame() {
        gui::FrameInput input;
        input.frame_seconds = 1.0f / 60.0f;
        gui->begin_frame(input, {1400, 860}, false);
        ui::update(*app, *gui);
        if (extra)
            extra(*gui);
        gui->end_frame();
    }
    // Drawn after the update in each frame, when set.
    std::function<void(gui::Gui&)> extra;
    // Mean CPU per frame over `n` frames; `before` runs ahead of each frame.
    template <class F>
    double ms_per_frame(int n, F&& before) {
        double total = 0.0;
        for (int i = 0; i < n; ++i) {
            before(i);
            const double t0 = thread_cpu_ms();
            frame();
            total += thread_cpu_ms() - t0;
        }
        return total / n;
    }
};

// `tracks` tracks; `clips_per_track` clips share the hour between them (0:
// empty tracks).
core::Project project_of(const core::AssetRef& asset, int clips_per_track, int tracks = kTracks) {
    core::Project p(kRate);
    for (int t = 0; t < tracks; ++t) {
        p.add_track_with_asset(asset, 0);
        auto& track = p.tracks.edit(p.tracks.size() - 1);
        if (clips_per_track == 0) {
            track.clips.clear();
        } else if (clips_per_track > 1) {
            const core::Clip whole = track.clips.front();
            track.clips.clear();
            const std::uint64_t part = kHour / static_cast<std::uint64_t>(clips_per_track);
            for (int c = 0; c < clips_per_track; ++c) {
                core::Clip clip = whole;
                clip.id = whole.id + static_cast<std::uint64_t>(c) * 1000003ull;
                clip.timeline_start = part * static_cast<std::uint64_t>(c);
                clip.source_offset = clip.timeline_start;
                clip.length = part;
                track.clips.push_back(clip);
            }
        }
    }
    return p;
}

int run_ruler_and_footer(Window& w, const core::AssetRef& asset) {
    const int n = 200;
    w.app->project = project_of(asset, 200, 64);
    for (int m = 0; m < 50; ++m) {
        const std::uint64_t frame = kHour * static_cast<std::uint64_t>(m) / 50 + kRate;
        w.app->project.markers.push_back({core::next_object_id(), frame,
                                          fmt::format("Marker {}", m + 1),
                                          static_cast<std::uint8_t>(m % 8)});
    }
    auto nothing = [](int) {};
    auto settle = [&] {
        for (int i = 0; i < 10; ++i)
            w.frame();
    };
    double added = 0.0;
    double whole = 0.0;
    for (const bool zoomed : {false, true}) {
        ui::zoom_to_fit(w.app->timeline_view, w.app->project);
        if (zoomed) {
            w.app->timeline_view.pixels_per_second = 120.0;
            w.app->timeline_view.scroll_seconds = 600.0;
        }
        const char* view = zoomed ? "zoomed in" : "fit";
        w.app->timeline_view.ruler_and_footer = false;
        settle();
        const double off = w.ms_per_frame(n, nothing);
        w.app->timeline_view.ruler_and_footer = true;
        settle();
        const double on = w.ms_per_frame(n, nothing);
        print_figure(fmt::format("64 x 200, {}: without ruler and footer", view), off, "ms");
        print_figure(fmt::format("64 x 200, {}: with them", view), on, "ms");
        print_figure(fmt::format("64 x 200, {}: the ruler and footer add", view), on - off, "ms");
        added = std::max(added, on - off);
        whole = std::max(whole, on);
    }
    print_figure("whole frame, worst", whole, "ms");
    print_result(added, "ms");
    return 0;
}

// `count` scanned effects, as the scan sorts them, with names that match the
// catalogue's keyword rules in turn.
std::vector<au::AuEffectInfo> plugin_effects(int count) {
    static const char* const kKinds[] = {"Compressor", "Reverb",  "Parametric EQ", "Saturator",
                                         "Delay",      "Limiter", "Chorus",        "Gate"};
    std::vector<au::AuEffectInfo> effects;
    for (int i = 0; i < count; ++i) {
        au::AuEffectInfo e;
        e.name = fmt::format("{} {}", kKinds[i % 8], i);
        e.manufacturer_name = fmt::format("Maker {}", i % 50);
        e.component_type = 0x61756678;
        e.component_subtype = 0x41000000u + static_cast<std::uint32_t>(i);
        e.component_manufacturer = 0x4d000000u + static_cast<std::uint32_t>(i % 50);
        effects.push_back(std::move(e));
    }
    au::sort_au_effects(effects);
    return effects;
}

// quillet-bench frame plugins: the plug-in browser open over 2,000 scanned
// effects with a search typed, against the same frame with it closed; and an
// insert chain of 8 live plug-ins in the selected track's FX panel, against
// the empty chain. The result is the larger of the two additions.
int run_plugins(Window& w) {
    const int n = 200;
    auto nothing = [](int) {};
    auto settle = [&] {
        for (int i = 0; i < 10; ++i)
            w.frame();
    };
    w.app->project = core::Project(48000);
    ui::add_track(*w.app, "Vocals");
    settle();
    const double closed = w.ms_per_frame(n, nothing);
    w.app->au_effects = plugin_effects(2000);
    ui::open_au_browser(*w.app, std::nullopt);
    std::get<ui::AudioUnitsModal>(*w.app->pending_modal).search = "comp";
    settle();
    const double open = w.ms_per_frame(n, nothing);
    w.app->pending_modal.reset();
    print_figure("browser closed", closed, "ms");
    print_figure("browser over 2,000 effects, search typed", open, "ms");
    print_figure("the browser adds", open - closed, "ms");

    // The chain in the FX panel of the selected track, with live instances of
    // four plug-ins, each twice.
    const std::vector<au::AuEffectInfo> installed = au::scan_au_effects();
    std::vector<settings::AuPluginSlot> chain;
    w.app->timeline_view.selected_track = w.app->project.tracks[0].id;
    settle();
    const double no_slots = w.ms_per_frame(n, nothing);
    for (const char* name : {"Simple amplifier", "Fast Lookahead limiter", "MDA Detune",
                             "Simple delay line, noninterpolating"}) {
        const auto e = std::find_if(installed.begin(), installed.end(),
                                    [&](const au::AuEffectInfo& i) { return i.name == name; });
        if (e == installed.end()) {
            fmt::print(stderr, "{} is not installed\n", name);
            return 1;
        }
        for (int twice = 0; twice < 2; ++twice) {
            settings::AuPluginSlot slot;
            slot.id = core::next_object_id();
            slot.component_type = e->component_type;
            slot.component_subtype = e->component_subtype;
            slot.component_manufacturer = e->component_manufacturer;
            slot.name = e->name;
            slot.manufacturer_name = e->manufacturer_name;
            slot.enabled = true;
            (void)w.app->audio.au_registry->get_or_create(slot, 48000);
            chain.push_back(slot);
        }
    }
    w.app->project.tracks.edit(0).fx.au_plugins = chain;
    settle();
    if (w.app->fx_panel_layout.plugin_switches.size() != chain.size()) {
        fmt::print(stderr, "the FX panel does not show the chain\n");
        return 1;
    }
    const double eight = w.ms_per_frame(n, nothing);
    print_figure("chain empty", no_slots, "ms");
    print_figure("chain of 8 live plug-ins", eight, "ms");
    print_figure("the chain adds", eight - no_slots, "ms");
    print_result(std::max(open - closed, eight - no_slots), "ms");
    return 0;
}

int run(const std::vector<std::string>& args) {
    const fs::path config = fs::temp_directory_path() / "quillet-bench-frame";
    fs::create_directories(config / "quillet");
    std::ofstream(config / "quillet" / "language.txt") << "en";
    std::ofstream(config / "quillet" / "tour_seen_v1.txt") << "1";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The update check reaches no server: a closed loopback port.
    setenv("QUILLET_UPDATE_URL", "http://127.0.0.1:9/quillet/latest.json", 1);

    if (std::find(args.begin(), args.end(), "plugins") != args.end()) {
        Window w;
        return run_plugins(w);
    }
    const core::AssetRef asset = hour_asset();
    if (std::find(args.begin(), args.end(), "ruler") != args.end()) {
        Window w;
        return run_ruler_and_footer(w, asset);
    }
    const int n = 200;
    Window w;
    auto settle = [&] {
        for (int i = 0; i < 10; ++i)
            w.frame();
    };
    auto nothing = [](int) {};

    // Baseline: the same 32 rows, empty.
    w.app->project = project_of(asset, 0);
    settle();
    const double empty = w.ms_per_frame(n, nothing);
    print_figure("empty tracks", empty, "ms");

    w.app->project = project_of(asset, 1);
    ui::zoom_to_fit(w.app->timeline_view, w.app->project);
    settle();
    const double fit_warm = w.ms_per_frame(n, nothing);
    print_figure("fit, warm cache", fit_warm, "ms");

    // Zoomed in at the default 120 px/s; then each frame jumps somewhere else
    // in the hour, so every visible clip misses.
    w.app->timeline_view.pixels_per_second = 120.0;
    w.app->timeline_view.scroll_seconds = 600.0;
    settle();
    const double zoom_warm = w.ms_per_frame(n, nothing);
    print_figure("zoomed in, warm cache", zoom_warm, "ms");
    const double zoom_cold = w.ms_per_frame(n, [&](int i) {
        w.app->timeline_view.scroll_seconds = 30.0 + 17.0 * static_cast<double>(i % 200);
    });
    print_figure("zoomed in, after a jump", zoom_cold, "ms");
    const double fit_cold = w.ms_per_frame(n, [&](int i) {
        ui::zoom_to_fit(w.app->timeline_view, w.app->project);
        w.app->timeline_view.pixels_per_second *= 1.0 + 0.001 * static_cast<double>(i % 50 + 1);
    });
    print_figure("fit, after a zoom step", fit_cold, "ms");

    // 24 clips a track: more than 64 in view, the cache misses every frame.
    w.app->project = project_of(asset, 24);
    ui::zoom_to_fit(w.app->timeline_view, w.app->project);
    settle();
    const double many = w.ms_per_frame(n, nothing);
    print_figure("more than 64 clips in view", many, "ms");

    double worst = fit_warm;
    for (double v : {zoom_warm, zoom_cold, fit_cold, many})
        worst = std::max(worst, v);
    print_figure("worst case minus empty", worst - empty, "ms");
    print_result(worst, "ms");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("frame",
                   "interface thread CPU per frame with 32 one-hour tracks ('ruler': what the "
                   "ruler and footer add at 64 x 200 clips; 'plugins': what the plug-in browser "
                   "and an 8-slot chain add)",
                   run);

}  // namespace quillet::bench
