// quillet-bench snap: what a clip drag with magnetic snapping adds to the
// timeline panel's frame. Projects of 64 tracks with 200 and with 2,000 clips
// each; a scripted move drags a clip of the first track by its title bar
// across the edges of the other tracks' clips (a snap target every few
// pixels). Each frame is timed as `quillet-bench frame` times one: thread CPU
// of the panel's frame (gesture, snap search, texts and feedback) up to the
// toolkit's render data, on a headless window. The baseline is the same
// frames with the pointer moving over the lanes without a drag, in the same
// run.
//
// Every drag frame changes the project, so the frame republishes the mix
// snapshot; building it is timed apart and printed, outside the goal. So is
// the literal way of finding the targets (the list of every edge rebuilt and
// sorted on every frame), for comparison.
#include <algorithm>
#include <ctime>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/engine/mix_snapshot.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/timeline_panel.hpp"

namespace quillet::bench {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr int kTracks = 64;
constexpr int kFrames = 240;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

core::AssetRef second_of_noise() {
    std::vector<float> left(kRate);
    std::uint32_t seed = 1;
    for (float& v : left) {
        seed = seed * 1664525u + 1013904223u;
        v = 0.4f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
    }
    return *core::Asset::from_stereo_samples("noise", kRate, left, left);
}

// Clips of 0.8 s, 1 s apart; each track shifted by 15 ms so that the tracks'
// edges do not coincide: the dragged clip meets a new target every few pixels.
core::Project project_of(const core::AssetRef& asset, int clips_per_track) {
    core::Project p(kRate);
    for (int t = 0; t < kTracks; ++t) {
        core::Track track = core::Track::create("Track " + std::to_string(t + 1), t);
        const std::uint64_t shift = static_cast<std::uint64_t>(t) * kRate * 15 / 1000;
        for (int c = 0; c < clips_per_track; ++c) {
            core::Clip clip;
            clip.id = core::next_object_id();
            clip.name = "Take " + std::to_string(c + 1);
            clip.asset = asset;
            clip.timeline_start = shift + static_cast<std::uint64_t>(c) * kRate;
            clip.length = kRate * 8 / 10;
            track.clips.push_back(std::move(clip));
        }
        p.tracks.push_back(std::move(track));
    }
    return p;
}

struct Panel {
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1400, 860});
    ui::ThemePalette palette = ui::palette_for(true);
    core::Project project;
    ui::TimelineView view;

    Panel() {
        gui->set_style(ui::style_for(palette));
        ui::install_fonts(*gui, ui::Language::English);
        gui->wait_for_fonts();
    }

    // One frame with the pointer at (x, y); returns its thread CPU in ms.
    double frame(float x, float y, bool down) {
        gui::FrameInput input;
        input.pointer = gui::Vec2{x, y};
        input.button_down[0] = down;
        input.frame_seconds = 1.0f / 60.0f;
        ui::TimelineTransport transport;
        transport.now = std::chrono::steady_clock::now();
        const double t0 = thread_cpu_ms();
        gui->begin_frame(input, {1400, 860}, false);
        gui->central_panel("timeline_panel", [&](gui::Ui& ui) {
            ui::show_timeline_panel(ui, palette, ui::Language::English, ui::KeymapPreset::Quillet,
                                    project, transport, view);
        });
        gui->end_frame();
        return thread_cpu_ms() - t0;
    }
};

// The literal list: 0, the playhead, the markers and both edges of every
// other clip, sorted, repeats removed.
std::size_t literal_candidates(const core::Project& p, std::uint64_t clip_id,
                               std::uint64_t playhead, std::vector<std::uint64_t>& out) {
    out.clear();
    out.push_back(0);
    out.push_back(playhead);
    for (const auto& m : p.markers)
        out.push_back(m.frame);
    for (const auto& t : p.tracks) {
        for (const auto& c : t.clips) {
            if (c.id == clip_id)
                continue;
            out.push_back(c.timeline_start);
            out.push_back(c.end());
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out.size();
}

struct Figures {
    double hover = 0.0;
    double drag = 0.0;
    double first_drag_frame = 0.0;
    double snapshot = 0.0;
    double literal = 0.0;
    int snapped_frames = 0;
};

Figures measure(const core::AssetRef& asset, int clips_per_track) {
    Panel panel;
    panel.project = project_of(asset, clips_per_track);
    // Lanes from x 242, rows under the 34-point strip; the first track's
    // second clip (1 s .. 1.8 s at 120 px/s: x 362 .. 458) has its title bar
    // 4 .. 22 points into the row.
    const float y = 34.0f + 12.0f;
    const float press_x = 400.0f;
    // Settle the layout and the waveform cache.
    for (int i = 0; i < 10; ++i)
        panel.frame(press_x, y, false);
    Figures f;
    // Baseline: the same pointer path without the button.
    double hover = 0.0;
    for (int i = 0; i < kFrames; ++i)
        hover += panel.frame(press_x + 2.0f * static_cast<float>(i), y, false);
    f.hover = hover / kFrames;

    panel.frame(press_x, y, false);
    panel.frame(press_x, y, true);
    // The toolkit starts the drag a few pixels from the press; that frame
    // gathers the targets, the later ones are the drag's steady state.
    double drag = 0.0;
    int dragged = 0;
    for (int i = 1; i <= kFrames; ++i) {
        const bool was_dragging = panel.view.clip_drag.is_active();
        const double ms = panel.frame(press_x + 2.0f * static_cast<float>(i), y, true);
        if (!was_dragging) {
            f.first_drag_frame = ms;
        } else {
            drag += ms;
            ++dragged;
        }
        f.snapped_frames += panel.view.clip_drag.snapped == 1 ? 1 : 0;
    }
    f.drag = drag / std::max(dragged, 1);
    // Apart, so that neither disturbs the caches of the frames above: the mix
    // snapshot each changed frame publishes, and the literal list of targets.
    const std::uint64_t dragged_clip = panel.view.clip_drag.clip_id;
    panel.frame(press_x + 2.0f * kFrames, y, false);
    std::vector<std::uint64_t> literal;
    double t0 = thread_cpu_ms();
    for (int i = 0; i < kFrames; ++i) {
        const auto snapshot = engine::build_mix_snapshot(panel.project);
        (void)snapshot;
    }
    f.snapshot = (thread_cpu_ms() - t0) / kFrames;
    t0 = thread_cpu_ms();
    for (int i = 0; i < kFrames; ++i)
        literal_candidates(panel.project, dragged_clip, 0, literal);
    f.literal = (thread_cpu_ms() - t0) / kFrames;
    return f;
}

int run(const std::vector<std::string>& /*args*/) {
    const core::AssetRef asset = second_of_noise();
    double result = 0.0;
    for (int clips : {200, 2000}) {
        const Figures f = measure(asset, clips);
        const std::string size = fmt::format("64 x {}", clips);
        print_figure(size + ": frame without a drag", f.hover, "ms");
        print_figure(size + ": drag frame", f.drag, "ms");
        print_figure(size + ": time a drag frame adds", f.drag - f.hover, "ms");
        // Once per gesture: the undo snapshot and the other clips' edges.
        print_figure(size + ": first drag frame (targets gathered)", f.first_drag_frame, "ms");
        print_figure(size + ": frames that snapped", f.snapped_frames, "of 240");
        print_figure(size + ": mix snapshot per changed frame (apart)", f.snapshot, "ms");
        print_figure(size + ": literal candidate rebuild per frame", f.literal, "ms");
        result = f.drag - f.hover;
    }
    print_result(result, "ms");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("snap", "what a snapping clip drag adds to the timeline panel's frame", run);

}  // namespace quillet::bench
