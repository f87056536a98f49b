// quillet-bench fx-panel: the interface thread's CPU for one frame (update
// plus the toolkit's render data, no GPU) on a headless 1400 × 860 window with
// the FX panel on the track page, "Parametric EQ" and "Compressor" open, while
// the engine plays the project through the sound server, so the EQ graph
// draws a live spectrum. Projects of 8 tracks × 50 clips and 64 × 2,000 clips.
//
// Cases, per project: the panel hidden (the baseline, same run); the panel
// idle; a knob turned every frame (every frame then publishes a new mix
// snapshot, and the edit copies the track the published snapshot shares); the
// first frame of a knob gesture, with its undo entry. Publishing a snapshot
// alone is timed apart. result: the knob frame minus the baseline at 64 ×
// 2,000 (goal: at most 4 ms).
//
// Needs a PulseAudio server with a sink: in a checkout run first
//   source testing/scripts/pulse_server.sh; start_pulse_server
// (it exports PULSE_SERVER; stop_pulse_server afterwards).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/frame.hpp"

namespace quillet::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kClipFrames = kRate / 2;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Two seconds of a chord, so the spectrum has something in every octave.
core::AssetRef chord_asset() {
    std::vector<float> left(2 * kRate), right(2 * kRate);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (double hz : {110.0, 440.0, 1760.0, 7040.0})
            v += 0.05 * std::sin(2.0 * std::numbers::pi * hz * t);
        left[i] = right[i] = static_cast<float>(v);
    }
    auto a = core::Asset::from_stereo_samples("chord", kRate, left, right);
    if (!a) {
        fmt::print(stderr, "cannot build the asset\n");
        std::exit(1);
    }
    return *a;
}

core::Project project_of(const core::AssetRef& asset, int tracks, int clips) {
    core::Project p(kRate);
    for (int t = 0; t < tracks; ++t) {
        core::Track track = core::Track::create("Track " + std::to_string(t + 1), p.tracks.size());
        for (int c = 0; c < clips; ++c) {
            core::Clip clip;
            clip.id = core::next_object_id();
            clip.name = "chord";
            clip.asset = asset;
            clip.timeline_start = static_cast<std::uint64_t>(c) * kClipFrames;
            clip.source_offset = static_cast<std::uint64_t>(c % 3) * (kRate / 4);
            clip.length = kClipFrames;
            track.clips.push_back(std::move(clip));
        }
        p.tracks.push_back(std::move(track));
    }
    return p;
}

struct Window {
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<ui::App> app =
        ui::App::create(*gui, std::chrono::steady_clock::now(), {"quillet"});

    double frame(std::optional<gui::Vec2> pointer = std::nullopt, bool down = false) {
        gui::FrameInput input;
        input.frame_seconds = 1.0f / 60.0f;
        input.pointer = pointer;
        input.button_down[0] = down;
        const double t0 = thread_cpu_ms();
        gui->begin_frame(input, {1400, 860}, false);
        ui::update(*app, *gui);
        gui->end_frame();
        return thread_cpu_ms() - t0;
    }
    void settle() {
        for (int i = 0; i < 10; ++i)
            frame();
    }
    // The EQ's LOW knob: second of five columns under the graph.
    gui::Vec2 low_knob() const {
        const gui::Rect g = *app->fx_panel_layout.eq_graph;
        return {g.min.x + g.width() * 0.3f, g.max.y + 23.0f};
    }
};

struct Figures {
    double hidden = 0.0;
    double idle = 0.0;
    double knob = 0.0;
    double first = 0.0;
    double publish = 0.0;
};

Figures measure(Window& w, const core::AssetRef& asset, int tracks, int clips, int n) {
    ui::App& app = *w.app;
    app.project = project_of(asset, tracks, clips);
    app.timeline_view = {};
    app.timeline_view.selected_track = app.project.tracks.front().id;
    app.master_tab = false;
    app.fx_section_open[static_cast<std::size_t>(ui::FxSection::ParametricEq)] = true;
    app.fx_section_open[static_cast<std::size_t>(ui::FxSection::Compressor)] = true;
    if (!ui::read_engine(app).playing)
        ui::toggle_playback(app);
    Figures f;

    app.inspector_shown = false;
    w.settle();
    for (int i = 0; i < n; ++i)
        f.hidden += w.frame();
    f.hidden /= n;

    app.inspector_shown = true;
    w.settle();
    // Give the engine time to fill the spectrum.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w.settle();
    bool live = false;
    for (float level : ui::read_fx_meters(app).spectrum)
        live = live || level > -84.0f;
    if (!live)
        fmt::print("(the spectrum stayed at rest: no engine output)\n");
    for (int i = 0; i < n; ++i)
        f.idle += w.frame();
    f.idle /= n;

    // A knob turned every frame, up and down within its range.
    const gui::Vec2 k = w.low_knob();
    w.frame(k, false);
    w.frame(k, true);
    gui::Vec2 at = k;
    for (int i = 0; i < 8; ++i) {
        at.y -= 1.0f;
        w.frame(at, true);  // past the drag threshold
    }
    for (int i = 0; i < n; ++i) {
        at.y += (i / 20) % 2 == 0 ? 2.0f : -2.0f;
        f.knob += w.frame(at, true);
    }
    f.knob /= n;
    w.frame(at, false);

    // The first changing frame of a fresh gesture each time, with its entry.
    const int gestures = std::max(n / 10, 10);
    for (int i = 0; i < gestures; ++i) {
        w.frame(k, false);
        w.frame(k, true);
        const std::size_t entries = app.project.undo_stack.size();
        f.first += w.frame(gui::Vec2{k.x, k.y - (i % 2 == 0 ? 12.0f : -12.0f)}, true);
        w.frame(gui::Vec2{k.x, k.y - 12.0f}, false);
        if (app.project.undo_stack.size() == entries && entries < core::kUndoLimit)
            fmt::print("(a gesture made no undo entry)\n");
    }
    f.first /= gestures;

    // Publishing alone: one revision step, one new snapshot.
    for (int i = 0; i < n; ++i) {
        app.project.tracks.edit(0).fx.eq.low_gain_db = static_cast<float>(i % 7);
        app.project.mark_changed();
        const double t0 = thread_cpu_ms();
        ui::publish_snapshot(app);
        f.publish += thread_cpu_ms() - t0;
    }
    f.publish /= n;
    return f;
}

int run(const std::vector<std::string>& /*args*/) {
    const fs::path config = fs::temp_directory_path() / "quillet-bench-fx-panel";
    fs::create_directories(config / "quillet");
    std::ofstream(config / "quillet" / "language.txt") << "en";
    std::ofstream(config / "quillet" / "tour_seen_v1.txt") << "1";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    Window w;
    if (!w.app->audio.engine) {
        fmt::print(
            "no output engine: start a sound server first\n"
            "  source testing/scripts/pulse_server.sh; start_pulse_server\n");
        return 1;
    }
    const core::AssetRef asset = chord_asset();
    double result = 0.0;
    for (const auto& [tracks, clips] : {std::pair{8, 50}, std::pair{64, 2000}}) {
        const Figures f = measure(w, asset, tracks, clips, 200);
        const std::string name = fmt::format("{} x {}", tracks, clips);
        print_figure(name + ", panel hidden (baseline)", f.hidden, "ms");
        print_figure(name + ", panel idle", f.idle, "ms");
        print_figure(name + ", knob turning every frame", f.knob, "ms");
        print_figure(name + ", first frame of a gesture", f.first, "ms");
        print_figure(name + ", publishing a snapshot alone", f.publish, "ms");
        print_figure(name + ", knob frame minus baseline", f.knob - f.hidden, "ms");
        result = f.knob - f.hidden;
    }
    print_result(result, "ms");
    ui::stop_and_rewind(*w.app);
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("fx-panel", "interface thread CPU per frame with the FX panel's track page",
                   run);

}  // namespace quillet::bench
