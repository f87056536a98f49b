// Prints where the window test has to point: the layout's own positions of the
// transport buttons and of the timeline panel, taken from one frame of the
// real update on a headless window of the same size. Configuration is read
// from XDG_CONFIG_HOME, which the test points at a folder of its own; further
// arguments are the program's (--onboarding, --tour).
//   quillet_timeline_layout_probe <width> <height> [program arguments...]
// Output lines: "<name> <x> <y>", window coordinates, rounded. While the quick
// setup shows, its rows and cards too; and the quick tour's first area. With
// "plugin_editor" as the only further argument, the editor window of the swh
// amplifier instead: its gain control's centre and the ends of its track; and the bypass
// switch of the amplifier's slot in the FX panel of its track.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quillet/au/au_registry.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/chrome/transport_bar.hpp"
#include "quillet/ui/dialogs/quick_setup.hpp"
#include "quillet/ui/fx_panel/fx_panel_layout.hpp"
#include "quillet/ui/plugins/plugin_editor.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/zoom.hpp"

using namespace quillet::ui;
namespace gui = quillet::gui;

namespace {

void print(const char* name, gui::Vec2 at) {
    std::printf("%s %ld %ld\n", name, std::lround(at.x), std::lround(at.y));
}

void print_rect(const char* name, gui::Rect r) {
    std::printf("%s %ld %ld %ld %ld\n", name, std::lround(r.min.x), std::lround(r.min.y),
                std::lround(r.width()), std::lround(r.height()));
}

// Where a tile of `rect` shows `hz` of an asset at `rate` on the log axis: the
// tile's row, stretched over the rectangle.
float log_axis_y(gui::Rect rect, double hz, double rate) {
    const double fmax = std::max(rate * 0.5, 1000.0);
    const double fmin = std::min(fmax * 0.1, 30.0);
    const double t = std::log(hz / fmin) / std::log(fmax / fmin);
    const auto height = static_cast<double>(spectrogram_tile_height(rect.height()));
    const double row = (1.0 - t) * (height - 1.0);
    return rect.min.y + static_cast<float>((row + 0.5) * rect.height() / height);
}

// In a project of its own with one imported clip of `seconds` (as the
// spectrogram window test imports it): the header's view-mode buttons, found
// the way a user finds them (a click there switches the track's view), where
// the clip's spectrogram lies in Spectrogram and in Split view with the y of
// 1 kHz in each, and the side panel's "Spectrogram" title and "Mono" chip.
// Prints nothing of what it cannot reach (the first run's quick setup covers
// the window); the spectrogram window test then fails on the missing lines.
void spectrogram_layout(gui::Vec2 size, double seconds) {
    auto gui_ptr = gui::Gui::create_headless(size);
    auto app_ptr = App::create(*gui_ptr, Clock::now(), {"quillet"});
    gui::Gui& g = *gui_ptr;
    App& app = *app_ptr;
    auto frame = [&](std::optional<gui::Vec2> pointer, bool down) {
        gui::FrameInput input;
        input.pointer = pointer;
        input.button_down[0] = down;
        input.frame_seconds = 1.0f / 60.0f;
        g.begin_frame(input, size, false);
        update(app, g);
        g.end_frame();
    };
    frame(std::nullopt, false);
    frame(std::nullopt, false);
    const auto canvas = app.tour_highlight_rects.rects[3];
    if (!canvas)
        return;
    const gui::Vec2 panel{canvas->min.x - kTrackHeaderWidth, canvas->min.y};
    const float lanes_right = canvas->max.x;
    const std::uint32_t rate = app.project.sample_rate;
    std::vector<float> tone(static_cast<std::size_t>(seconds * rate), 0.0f);
    auto asset = quillet::core::Asset::from_stereo_samples("probe", rate, tone, tone);
    if (!asset)
        return;
    app.timeline_view.selected_track = app.project.add_track_with_asset(*asset, 0);
    zoom_to_fit(app.timeline_view, app.project);
    frame(std::nullopt, false);
    frame(std::nullopt, false);

    using quillet::core::ViewMode;
    auto switches_to = [&](gui::Vec2 p, ViewMode mode) {
        app.project.tracks.edit(0).view_mode = ViewMode::Waveform;
        frame(p, false);
        frame(p, true);
        frame(p, false);
        return app.project.tracks[0].view_mode == mode;
    };
    const float rows_top = panel.y + kTimelineHeaderHeight;
    const float guess_x = panel.x + 200.0f;
    std::optional<float> hit_y;
    for (float y = rows_top + 20.0f; y < rows_top + 80.0f && !hit_y; y += 2.0f) {
        if (switches_to({guess_x, y}, ViewMode::Spectrogram))
            hit_y = y;
    }
    if (!hit_y)
        return;
    float l = guess_x;
    while (switches_to({l - 1.0f, *hit_y}, ViewMode::Spectrogram))
        l -= 1.0f;
    float r = guess_x;
    while (switches_to({r + 1.0f, *hit_y}, ViewMode::Spectrogram))
        r += 1.0f;
    const float button = r - l + 1.0f;
    const gui::Vec2 spectrogram{(l + r) / 2, *hit_y};
    const gui::Vec2 split{spectrogram.x + button + 1.0f, *hit_y};
    const gui::Vec2 waveform{spectrogram.x - button - 1.0f, *hit_y};
    if (!switches_to(split, ViewMode::Split) || !switches_to(waveform, ViewMode::Waveform))
        return;
    print("view_spectrogram", spectrogram);
    print("view_split", split);
    print("view_waveform", waveform);

    const quillet::core::Track& track = app.project.tracks[0];
    const gui::Rect lane{{panel.x + kTrackHeaderWidth, rows_top},
                         {lanes_right, rows_top + track_row_height(track.height)}};
    const auto c =
        clip_layout(track.clips.front(), lane, TimeAxis::of(app.timeline_view, lane.min.x, rate));
    if (!c)
        return;
    const gui::Rect whole{{c->vl, c->title_bottom}, {c->vr, c->bottom}};
    const float boundary = c->title_bottom + (c->bottom - c->title_bottom) * 0.52f;
    const gui::Rect upper{{c->vl, c->title_bottom}, {c->vr, boundary}};
    const gui::Rect lower{{c->vl, boundary}, {c->vr, c->bottom}};
    print_rect("spectrogram_rect", whole);
    print("spectrogram_1khz", {whole.center().x, log_axis_y(whole, 1000.0, rate)});
    print_rect("split_wave_rect", upper);
    print_rect("split_spectrogram_rect", lower);
    print("split_1khz", {lower.center().x, log_axis_y(lower, 1000.0, rate)});

    // The side panel's "Spectrogram" section: its title, then, opened by a
    // click there, the colour map chips.
    const auto header =
        app.fx_panel_layout.section_headers[static_cast<std::size_t>(FxSection::Spectrogram)];
    if (!header || header->max.y > size.y)
        return;
    const gui::Vec2 title{header->min.x + 20.0f, header->center().y};
    frame(title, false);
    frame(title, true);
    frame(title, false);
    const SpectrogramSectionLayout& section = app.fx_panel_layout.spectrogram;
    if (!app.fx_open(FxSection::Spectrogram) || !section.colormap_chips[3] ||
        section.colormap_chips[3]->max.y > size.y)
        return;
    print("spectrogram_section", title);
    print("lut_mono", section.colormap_chips[3]->center());
}

// The amplifier's editor as the window test opens it: the editor window is
// placed by the screen's size and its parameter count alone.
int probe_plugin_editor(gui::Gui& g, App& app, gui::Vec2 size) {
    auto slot = quillet::testing::installed_slot<quillet::settings::AuPluginSlot>(
        quillet::testing::kAmp, quillet::core::next_object_id());
    if (slot.component_type == 0)
        return 1;
    // The FX panel of a selected track holding the amplifier: its bypass switch.
    std::vector<float> samples(4800, 0.0f);
    auto asset = quillet::core::Asset::from_stereo_samples("Tone", app.project.sample_rate, samples,
                                                           samples);
    if (!asset)
        return 1;
    app.timeline_view.selected_track = app.project.add_track_with_asset(*asset, 0);
    app.project.tracks.edit(0).fx.au_plugins = {slot};
    for (int i = 0; i < 2; ++i) {
        gui::FrameInput input;
        input.frame_seconds = 1.0f / 60.0f;
        g.begin_frame(input, size, false);
        update(app, g);
        g.end_frame();
    }
    if (app.fx_panel_layout.plugin_switches.empty())
        return 1;
    print("chain_switch", app.fx_panel_layout.plugin_switches[0].center());
    quillet::au::open_au_window(app.audio.au_registry, slot, app.project.sample_rate, "Probe");
    std::vector<PluginEditorDrawn> drawn;
    for (int i = 0; i < 500 && drawn.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int k = 0; k < 2; ++k) {
            gui::FrameInput input;
            input.frame_seconds = 1.0f / 60.0f;
            g.begin_frame(input, size, false);
            drawn = show_plugin_editor_windows(g, app.palette, app.language);
            g.end_frame();
        }
    }
    if (drawn.empty() || drawn[0].controls.empty())
        return 1;
    const gui::Rect gain = drawn[0].controls[0];
    print("editor_gain", gain.center());
    print("editor_gain_left", {gain.min.x + 5.0f, gain.center().y});
    // The slider's track ends 5 points inside it, and its 46-point read-out follows.
    print("editor_gain_right", {gain.max.x - 46.0f - 5.0f, gain.center().y});
    quillet_au_close_window(drawn[0].handle);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: timeline_layout_probe <width> <height> [arguments...]\n");
        return 2;
    }
    const bool plugin_editor = argc == 4 && std::string(argv[3]) == "plugin_editor";
    std::vector<std::string> args{"quillet"};
    for (int i = 3; i < argc && !plugin_editor; ++i)
        args.emplace_back(argv[i]);
    const gui::Vec2 size{static_cast<float>(std::atof(argv[1])),
                         static_cast<float>(std::atof(argv[2]))};
    auto g = gui::Gui::create_headless(size);
    auto app = App::create(*g, Clock::now(), args);
    // The quick setup centres itself on the height it measured the frame before.
    for (int i = 0; i < 4; ++i) {
        gui::FrameInput input;
        input.frame_seconds = 1.0f / 60.0f;
        g->begin_frame(input, size, false);
        update(*app, *g);
        g->end_frame();
    }
    if (plugin_editor)
        return probe_plugin_editor(*g, *app, size);

    // The transport row: below the menu row, the top panel's 5-point margin,
    // the title row, and the separator with its 4 + 5 points.
    const float row_top = kMenuRowHeight + 5.0f + kTitleButtonHeight + 5.0f + 4.0f + 5.0f;
    const TransportButtonRects b = transport_button_rects(6.0f, row_top + kTransportRowHeight / 2);
    print("rewind", b.rewind.center());
    print("play", b.play.center());
    print("stop", b.stop.center());
    print("record", b.record.center());
    print("loop", b.loop.center());

    // The timeline panel: the canvas rectangle starts at the panel's top and
    // 242 points right of its left edge.
    const auto canvas = app->tour_highlight_rects.rects[3];
    if (!canvas)
        return 1;
    const gui::Vec2 panel{canvas->min.x - 242.0f, canvas->min.y};
    print("panel", panel);
    // The header strip's add-track button: the rightmost of its icon buttons,
    // 22 points wide, inside a 10-point inset of the 242-point column.
    print("add_track", {panel.x + 242.0f - 10.0f - 11.0f, panel.y + 17.0f});
    // Rows start under the 34-point header strip.
    print("rows", {panel.x, panel.y + 34.0f});
    // The lanes' right edge (the panel's), at the panel's top: the lanes are
    // right − x0 wide, which is the view width the zoom fits to.
    print("lanes_right", {canvas->max.x, panel.y});

    // The quick tour's first area: the tool group.
    if (const auto tools = app->tour_highlight_rects.rects[0]) {
        print("tour_tools_min", tools->min);
        print("tour_tools_max", tools->max);
    }
    // The quick setup, when it shows.
    if (app->pending_modal && std::holds_alternative<QuickSetupModal>(*app->pending_modal)) {
        const QuickSetupRects& qs = quick_setup_rects(*g);
        for (std::size_t i = 0; i < qs.language_rows.size(); ++i) {
            const std::string name = "qs_lang_" + std::to_string(i);
            print(name.c_str(), qs.language_rows[i].center());
            print((name + "_left").c_str(),
                  {qs.language_rows[i].min.x, qs.language_rows[i].center().y});
        }
        print("qs_light_card", qs.theme_cards[0].center());
        print("qs_dark_card", qs.theme_cards[1].center());
        print("qs_tagline_left", {qs.tagline.min.x, qs.tagline.center().y});
        print("qs_tagline_right", {qs.tagline.max.x, qs.tagline.center().y});
        print("qs_window_min", qs.window.min);
        print("qs_window_max", qs.window.max);
    }
    // The main action of the generator and level dialogs (each sized to its
    // content, which takes a few frames to settle).
    const std::pair<const char*, PendingModal> dialogs[] = {
        {"generate_tone", GenerateToneModal{}},
        {"apply_amplify", AmplifyModal{}},
        {"truncate_silence", TruncateSilenceModal{}},
        {"edit_marker", EditMarkerModal{}},
    };
    for (const auto& [name, modal] : dialogs) {
        app->pending_modal = modal;
        for (int i = 0; i < 4; ++i) {
            gui::FrameInput input;
            input.frame_seconds = 1.0f / 60.0f;
            g->begin_frame(input, size, false);
            update(*app, *g);
            g->end_frame();
        }
        if (!app->modal_main_action_rect)
            return 1;
        print(name, app->modal_main_action_rect->center());
        // The tone dialog's wave choices: "wave_<i> x y width height".
        for (const auto& [what, rect] : app->modal_placed) {
            if (what.rfind("wave_", 0) == 0)
                print_rect(what.c_str(), rect);
        }
        // Truncate Silence's sliders: threshold, min silence, keep gap.
        if (std::holds_alternative<TruncateSilenceModal>(modal) &&
            app->modal_slider_tracks.size() == 3) {
            print("min_silence_start", app->modal_slider_tracks[1].min);
            print("min_silence_end", app->modal_slider_tracks[1].max);
        }
        // Edit Marker's name field: the row above "Save", 240 points wide
        // right of its label.
        if (std::holds_alternative<EditMarkerModal>(modal)) {
            const gui::Rect save = *app->modal_main_action_rect;
            print("edit_marker_field",
                  {save.min.x + 200.0f,
                   save.min.y - 10.0f - g->style().item_spacing.y - save.height() / 2});
        }
    }
    // What follows clicks through a plain window with tracks: not while the
    // program was asked for its onboarding screens.
    if (args.size() > 1)
        return 0;
    app->pending_modal.reset();

    // The first track's automation chip ("ENV"), found the way a user finds
    // it: with two tracks in the project, where a click toggles the first
    // track's automation lane. The chip row comes second in the header; its
    // chips are R, M, S and FX before ENV.
    std::vector<float> left(4800, 0.25f);
    for (int t = 0; t < 2; ++t) {
        if (auto asset = quillet::core::Asset::from_stereo_samples("probe", 48000, left, left))
            app->project.add_track_with_asset(*asset, 0);
    }
    auto frame = [&](std::optional<gui::Vec2> pointer, bool down) {
        gui::FrameInput input;
        input.pointer = pointer;
        input.button_down[0] = down;
        input.frame_seconds = 1.0f / 60.0f;
        g->begin_frame(input, size, false);
        update(*app, *g);
        g->end_frame();
    };
    auto toggles = [&](gui::Vec2 p) {
        const bool before = app->project.tracks[0].show_automation;
        frame(p, false);
        frame(p, true);
        frame(p, false);
        return app->project.tracks[0].show_automation != before;
    };
    frame(std::nullopt, false);
    frame(std::nullopt, false);
    const float rows_top = panel.y + 34.0f;
    std::optional<float> env_y;
    for (float y = rows_top + 20.0f; y < rows_top + 80.0f && !env_y; y += 2.0f) {
        if (toggles({panel.x + 130.0f, y}))
            env_y = y;
    }
    if (!env_y)
        return 1;
    // Down to the chip's lower edge, then its middle; across likewise.
    float bottom = *env_y;
    while (toggles({panel.x + 130.0f, bottom + 1.0f}))
        bottom += 1.0f;
    float top = *env_y;
    while (toggles({panel.x + 130.0f, top - 1.0f}))
        top -= 1.0f;
    const float y = (top + bottom) / 2;
    float l = panel.x + 130.0f;
    while (toggles({l - 1.0f, y}))
        l -= 1.0f;
    float r = panel.x + 130.0f;
    while (toggles({r + 1.0f, y}))
        r += 1.0f;
    print("env_chip", {(l + r) / 2, y});

    // The footer: the panel's bottom 20 points, where a click under the track
    // headers fits the project. Found from the window's bottom up, at the
    // header column's right end (clear of the status bar's texts).
    const float fx = panel.x + 238.0f;
    auto fits = [&](float fy) {
        app->timeline_view.pixels_per_second = 1.0;
        frame(gui::Vec2{fx, fy}, false);
        frame(gui::Vec2{fx, fy}, true);
        frame(gui::Vec2{fx, fy}, false);
        return app->timeline_view.pixels_per_second != 1.0;
    };
    std::optional<float> footer_bottom;
    float footer_top = 0.0f;
    for (float fy = size.y - 1.0f; fy > size.y - 120.0f; fy -= 1.0f) {
        if (fits(fy)) {
            if (!footer_bottom)
                footer_bottom = fy;
            footer_top = fy;
        } else if (footer_bottom) {
            break;
        }
    }
    if (!footer_bottom)
        return 1;
    // "footer <x0> <top>": the scroll bar runs from x0 + 6 to the lanes' right
    // edge − 6, 3 points inside the footer's top and bottom.
    print("footer", {panel.x + 242.0f, footer_top});
    print("footer_bottom", {panel.x, *footer_bottom + 1.0f});

    // The spectrogram window test imports a 3-second tone into an empty project.
    spectrogram_layout(size, 3.0);
    return 0;
}
