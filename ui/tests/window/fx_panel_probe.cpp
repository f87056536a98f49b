// What the FX panel's window test points at and compares with, from the
// program's own code:
//   fx_panel_probe layout <width> <height>
//     one frame of the real update on a headless window of that size, with one
//     imported track selected; lines "<name> <x> <y>" in window coordinates:
//     the track's FX chip, the EQ section's switch, the EQ graph's mid handle
//     at 1 kHz and 0 dB, and "graph <x> <y> <w> <h>".
//   fx_panel_probe master_layout <width> <height>
//     the same with the master tab shown and mono monitoring on: "mono_on"
//     and "reset_meters" (points), "scope" and "true_peak_box" (rectangles
//     "<x> <y> <w> <h>").
//   fx_panel_probe eq_response <project file> <hz>
//     the response in dB of the first track's saved EQ at that frequency, as
//     the EQ graph draws it.
// Configuration is read from XDG_CONFIG_HOME, which the test points at a
// folder of its own.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quillet/core/project_io.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/fx_panel/eq_curve_graph.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"

using namespace quillet;
using namespace quillet::ui;

namespace {

void print(const char* name, gui::Vec2 at) {
    std::printf("%s %ld %ld\n", name, std::lround(at.x), std::lround(at.y));
}

void print_rect(const char* name, gui::Rect r) {
    std::printf("%s %ld %ld %ld %ld\n", name, std::lround(r.min.x), std::lround(r.min.y),
                std::lround(r.width()), std::lround(r.height()));
}

int layout(gui::Vec2 size, bool master) {
    auto g = gui::Gui::create_headless(size);
    auto app = App::create(*g, Clock::now(), {"quillet"});
    std::vector<float> samples(4800, 0.0f);
    auto asset =
        core::Asset::from_stereo_samples("Tone", app->project.sample_rate, samples, samples);
    if (!asset)
        return 1;
    app->timeline_view.selected_track = app->project.add_track_with_asset(*asset, 0);
    app->master_tab = master;
    app->project.master_fx.mono_monitor = master;
    for (int i = 0; i < 2; ++i) {
        gui::FrameInput input;
        input.frame_seconds = 1.0f / 60.0f;
        g->begin_frame(input, size, false);
        ui::update(*app, *g);
        g->end_frame();
    }
    if (master) {
        const FxPanelLayout& l = app->fx_panel_layout;
        if (!l.mono_button || !l.stereo_field_heading || !l.scope || !l.true_peak_box)
            return 1;
        print("mono_on", l.mono_button->center());
        print("reset_meters",
              {l.stereo_field_heading->max.x - 12.0f, l.stereo_field_heading->center().y});
        print_rect("scope", *l.scope);
        print_rect("true_peak_box", *l.true_peak_box);
        return 0;
    }
    const auto canvas = app->tour_highlight_rects.rects[3];
    const auto graph = app->fx_panel_layout.eq_graph;
    const auto eq_header =
        app->fx_panel_layout.section_headers[static_cast<std::size_t>(FxSection::ParametricEq)];
    if (!canvas || !graph || !eq_header)
        return 1;
    // The header's chip row: inset 12 / 6, the 18-point name row, 3 + 2
    // points, then R, M and S (21 points, 4 apart) before the 25-point FX chip.
    const gui::Vec2 inset{canvas->min.x - kTrackHeaderWidth + 12.0f,
                          canvas->min.y + kTimelineHeaderHeight + 6.0f};
    print("fx_chip", {inset.x + 75.0f + 12.5f, inset.y + 23.0f + 10.0f});
    print("eq_switch", {eq_header->min.x + 14.0f, eq_header->center().y});
    const EqGraphGeometry eq = EqGraphGeometry::of(*graph);
    print("eq_mid_handle", {eq.x(1000.0f), eq.y(0.0f)});
    print_rect("graph", *graph);
    return 0;
}

int eq_response(const char* file, float hz) {
    auto project = core::read_project_file(file);
    if (!project || project->tracks.empty()) {
        std::fprintf(stderr, "cannot read %s\n", file);
        return 1;
    }
    const settings::ParametricEqConfig& eq = project->tracks[0].fx.eq;
    const float f[1] = {hz};
    const std::vector<float> db = eq_response_db(eq, project->sample_rate, f);
    std::printf("%.4f %d %.2f %.2f\n", db[0], eq.enabled ? 1 : 0, eq.mid_freq_hz, eq.mid_gain_db);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "layout" || mode == "master_layout") && argc == 4) {
        return layout(
            {static_cast<float>(std::atof(argv[2])), static_cast<float>(std::atof(argv[3]))},
            mode == "master_layout");
    }
    if (mode == "eq_response" && argc == 4)
        return eq_response(argv[2], static_cast<float>(std::atof(argv[3])));
    std::fprintf(stderr,
                 "usage: fx_panel_probe layout <width> <height>\n"
                 "       fx_panel_probe master_layout <width> <height>\n"
                 "       fx_panel_probe eq_response <project file> <hz>\n");
    return 2;
}
