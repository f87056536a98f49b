#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "project_fixtures.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/chrome/transport_bar.hpp"

using namespace quillet;
using namespace quillet::ui;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;

TEST(TransportBar, ReadoutTexts) {
    EXPECT_EQ(transport_time_text(48000 * 65 + 12000, 48000), "01:05.250");
    EXPECT_EQ(transport_time_text(6000, 0), "100:00.000");  // rate 0 counts as 1
    EXPECT_EQ(rate_and_tracks_text(44100, 3), "44.1 kHz · 3 trk");

    core::Project p(48000);
    ui::testing::add_clip_track(p, 0, 48000 * 2);
    EXPECT_EQ(length_text(p), "LEN 2.0s");
    p.selection = core::Selection{std::nullopt, 0, 24000};
    EXPECT_EQ(length_text(p), "SEL 0.50s");
    // A selection on one track still shows its full length; an empty one shows LEN.
    p.selection = core::Selection{p.tracks[0].id, 12000, 36000};
    EXPECT_EQ(length_text(p), "SEL 0.50s");
    p.selection = core::Selection{std::nullopt, 500, 500};
    EXPECT_EQ(length_text(p), "LEN 2.0s");
}

TEST(TransportBar, MeterAndLoudnessColours) {
    const ThemePalette pal = palette_for(true);
    EXPECT_EQ(meter_fraction(0.0f), 0.0f);
    EXPECT_EQ(meter_fraction(1.0f), 1.0f);
    EXPECT_EQ(meter_fraction(-1.0f), 1.0f);
    EXPECT_EQ(meter_fraction(0.001f), 0.0f);  // -60 dBFS
    EXPECT_NEAR(meter_fraction(0.1f), 2.0f / 3.0f, 1e-5f);

    // 0 dBFS lights all 24 segments in their zones: 17 green, 4 amber, 3 red.
    int green = 0, amber = 0, red = 0;
    for (int i = 0; i < kMeterSegments; ++i) {
        const gui::Color c = meter_segment_colour(i, 1.0f, 1.0f, pal);
        green += c == pal.green;
        amber += c == pal.amber;
        red += c == pal.red;
    }
    EXPECT_EQ(green, 17);
    EXPECT_EQ(amber, 4);
    EXPECT_EQ(red, 3);
    // -60 dBFS and below lights none; between the second value and the peak
    // the zone colour shows at 150/255.
    EXPECT_EQ(meter_segment_colour(0, 0.001f, 0.001f, pal), gui::Color::rgb(36, 39, 46));
    EXPECT_EQ(meter_segment_colour(0, 0.001f, 0.001f, palette_for(false)),
              gui::Color::rgb(206, 206, 200));
    EXPECT_EQ(meter_segment_colour(20, 1.0f, 0.1f, pal), pal.amber.tint(150));
    EXPECT_EQ(meter_segment_colour(22, 1.0f, 0.1f, pal), pal.red.tint(150));
    EXPECT_EQ(meter_segment_colour(5, 1.0f, 0.1f, pal), pal.green);

    struct Case {
        float value;
        std::string text;
        gui::Color stroke;
        gui::Color tp;
        gui::Color st;
    };
    const Case cases[] = {
        {-0.05f, "-0.1", pal.red, pal.red, pal.amber},
        {-0.1f, "-0.1", pal.amber, pal.amber, pal.amber},
        {-1.0f, "-1.0", pal.border, pal.text_muted, pal.amber},
        {-10.0f, "-10.0", pal.border, pal.text_muted, pal.text},
        {-69.5f, "--.-", pal.border, pal.text_muted, pal.text_faint},
        {-70.0f, "--.-", pal.border, pal.text_muted, pal.text_faint},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loudness_value_text(c.value), c.text) << c.value;
        EXPECT_EQ(loudness_box_stroke(c.value, pal), c.stroke) << c.value;
        EXPECT_EQ(true_peak_colour(c.value, pal), c.tp) << c.value;
        EXPECT_EQ(short_term_colour(c.value, pal), c.st) << c.value;
    }

    TransportReadout r;
    r.out_peak = {0.5f, 0.25f};
    r.out_rms = {0.1f, 0.05f};
    EXPECT_EQ(meter_values(r, true).peak[1], 0.25f);
    EXPECT_EQ(meter_values(r, false).peak[0], 0.0f);
    r.recording = true;
    r.input_level = 0.5f;
    const MeterValues rec = meter_values(r, true);
    EXPECT_EQ(rec.peak[0], 0.5f);
    EXPECT_EQ(rec.peak[1], 0.5f);
    EXPECT_FLOAT_EQ(rec.second[1], 0.35f);
}

namespace {

// The application on a headless window, without an output device.
struct Fixture {
    TempDir tmp;
    ScopedEnv xdg{"XDG_CONFIG_HOME", tmp.path().string()};
    ScopedEnv no_sound_server{"PULSE_SERVER", "unix:/nonexistent/quillet-no-server"};
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<App> app;

    Fixture() {
        std::filesystem::create_directories(tmp / "quillet");
        std::ofstream(tmp / "quillet" / "language.txt") << "en";
        std::ofstream(tmp / "quillet" / "tour_seen_v1.txt") << "1";
        app = App::create(*gui, Clock::now(), {"quillet"});
    }

    void frame(std::optional<gui::Vec2> pointer, bool down, int button = 0) {
        gui::FrameInput input;
        input.pointer = pointer;
        input.button_down[button] = down;
        input.frame_seconds = 1.0f / 60.0f;
        gui->begin_frame(input, {1400, 860}, false);
        ui::update(*app, *gui);
        gui->end_frame();
    }
    void click(gui::Vec2 at, int button = 0) {
        frame(at, false);
        frame(at, true, button);
        frame(at, false);
    }
};

}  // namespace

TEST(TransportBar, ButtonsWhereTheLayoutPutsThemAndWhatTheyDo) {
    Fixture f;
    f.frame(std::nullopt, false);

    // Where the bar drew its buttons is where the plain layout says they are.
    auto g = gui::Gui::create_headless({1400, 860});
    TransportButtonRects drawn;
    gui::FrameInput input;
    g->begin_frame(input, {1400, 860}, false);
    gui::Ui ui(*g, {{0, 0}, {1400, 200}}, gui::Layout::top_down(), 3);
    ui.horizontal(
        [&](gui::Ui& row) {
            transport_tool_bar_drawn(*f.app, row, f.app->palette, Language::English, 100.0f,
                                     1400.0f, &drawn);
        },
        kTransportRowHeight);
    g->end_frame();
    const TransportButtonRects want = transport_button_rects(0.0f, kTransportRowHeight / 2);
    EXPECT_EQ(drawn.rewind, want.rewind);
    EXPECT_EQ(drawn.play, want.play);
    EXPECT_EQ(drawn.loop, want.loop);

    // In the window: the transport row's top as the chrome lays it out.
    const float row_top = kMenuRowHeight + 5.0f + kTitleButtonHeight + 5.0f + 4.0f + 5.0f;
    const TransportButtonRects at = transport_button_rects(6.0f, row_top + kTransportRowHeight / 2);

    // Loop toggles the flag and marks a change the mix must hear.
    const std::uint64_t revision = f.app->project.revision;
    f.click(at.loop.center());
    EXPECT_TRUE(f.app->project.loop_enabled);
    EXPECT_EQ(f.app->project.revision, revision + 1);
    EXPECT_TRUE(f.app->project.dirty);

    // Record without an input device reports on the status line.
    f.click(at.record.center());
    EXPECT_TRUE(f.app->status.is_error);
    EXPECT_NE(f.app->status.text.find("Recording error"), std::string::npos);

    // The Razor tool is the third of the 64-point tools.
    f.click({6.0f + 2.0f + 2 * 66.0f + 30.0f, row_top + kTransportRowHeight / 2});
    EXPECT_EQ(f.app->timeline_view.tool, ToolMode::Razor);
    // The tour rectangles of the tools and of transport plus time are recorded.
    EXPECT_TRUE(f.app->tour_highlight_rects.rects[0].has_value());
    EXPECT_TRUE(f.app->tour_highlight_rects.rects[1].has_value());
    ASSERT_TRUE(f.app->tour_highlight_rects.rects[5].has_value());

    // The loudness box: a click resets and says so; a right click opens the
    // master bus in the inspector.
    const gui::Rect loud = *f.app->tour_highlight_rects.rects[5];
    const gui::Vec2 in_box{loud.min.x + 20.0f, row_top + kTransportRowHeight / 2};
    f.click(in_box);
    EXPECT_EQ(f.app->status.text, "Reset Integrated LUFS & True Peak meters.");
    EXPECT_FALSE(f.app->status.is_error);
    f.app->master_tab = false;
    f.click(in_box, 1);
    EXPECT_TRUE(f.app->master_tab);
    EXPECT_TRUE(f.app->inspector_shown);
}
