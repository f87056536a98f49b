// The spectrogram settings section of the FX panel over whole headless frames
// of the program's update: every control changes the application's settings
// and drops the stored tiles in the same frame, without touching the project.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/spectrogram_section.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"

using namespace quillet;
using namespace quillet::ui;
using gui::Vec2;
using quillet::ui::testing::AppFixture;

namespace {

struct SpectrogramSection : ::testing::Test {
    AppFixture f;

    const FxPanelLayout& layout() { return f.app->fx_panel_layout; }
    const SpectrogramSectionLayout& section() { return layout().spectrogram; }
    const dsp::SpectrogramSettings& settings() { return f.app->spectrogram_settings; }
    SpectrogramTileCache& cache() { return f.app->spectrogram_cache; }
    std::optional<gui::Rect> header() {
        return layout().section_headers[static_cast<std::size_t>(FxSection::Spectrogram)];
    }

    void SetUp() override {
        ui::testing::add_clip_track(f.app->project, 0, 4800);
        f.frame();
        f.frame();
    }

    void at(Vec2 p, bool down) {
        gui::FrameInput in;
        in.pointer = p;
        in.button_down[0] = down;
        f.frame(std::move(in));
    }
    // A click, then a frame that draws what it changed.
    void click(Vec2 p) {
        at(p, false);
        at(p, true);
        at(p, false);
        at(p, false);
    }
    Vec2 title() { return {header()->min.x + 20.0f, header()->center().y}; }
    // The section is the page's last; with the EQ section closed the
    // whole of it fits the window.
    void close_the_eq_section() {
        f.app->fx_section_open[static_cast<std::size_t>(FxSection::ParametricEq)] = false;
        f.frame();
    }

    // A stored tile, so a clear shows in the cache and in the live textures.
    void store_a_tile() {
        const SpectrogramTileKey key = spectrogram_tile_key(7, 0, 1000, 64.0f, 32.0f, settings());
        store_spectrogram_tile(cache(),
                               {std::vector<std::uint8_t>(key.width * key.height * 4, 90), key});
        ASSERT_EQ(cache().ready.size(), 1u);
        ASSERT_EQ(cache().last_by_asset.size(), 1u);
    }
};

}  // namespace

TEST_F(SpectrogramSection, ClosedAtStartOnlyWithATrackAndItsTitleOpensIt) {
    ASSERT_TRUE(header());
    EXPECT_FALSE(f.app->fx_open(FxSection::Spectrogram));
    EXPECT_TRUE(section().summary);
    EXPECT_FALSE(section().fft_chips[0]);
    click(title());
    ASSERT_TRUE(f.app->fx_open(FxSection::Spectrogram));
    EXPECT_TRUE(section().log_switch && section().floor_slider && section().colormap_chips[3]);

    // Without a track the page has no section, and the settings stay as they are.
    f.app->project.tracks.clear();
    f.frame();
    f.frame();
    EXPECT_FALSE(header());
}

TEST_F(SpectrogramSection, EveryControlChangesTheSettingsAndDropsTheTilesAlone) {
    click(title());
    close_the_eq_section();
    ASSERT_TRUE(section().fft_chips[0]);
    using Pick = std::function<Vec2(const SpectrogramSectionLayout&)>;
    using Check = std::function<bool(const dsp::SpectrogramSettings&)>;
    auto fft = [](std::size_t i) {
        return [i](const auto& l) { return l.fft_chips[i]->center(); };
    };
    auto lut = [](std::size_t i) {
        return [i](const auto& l) { return l.colormap_chips[i]->center(); };
    };
    auto slider_end = [](bool floor, bool right) {
        return [floor, right](const SpectrogramSectionLayout& l) {
            const gui::Rect r = floor ? *l.floor_slider : *l.ceiling_slider;
            return Vec2{right ? r.max.x - 1.0f : r.min.x + 1.0f, r.center().y};
        };
    };
    const struct {
        const char* what;
        Pick at;
        Check holds;
    } cases[] = {
        // The chip already selected still counts as a change.
        {"1024, already chosen", fft(1), [](const auto& s) { return s.fft_size == 1024; }},
        {"512", fft(0), [](const auto& s) { return s.fft_size == 512; }},
        {"4096", fft(3), [](const auto& s) { return s.fft_size == 4096; }},
        {"Inferno", lut(1), [](const auto& s) { return s.colormap == dsp::Colormap::Inferno; }},
        {"Classic", lut(2), [](const auto& s) { return s.colormap == dsp::Colormap::Classic; }},
        {"Mono", lut(3), [](const auto& s) { return s.colormap == dsp::Colormap::Mono; }},
        {"Magma", lut(0), [](const auto& s) { return s.colormap == dsp::Colormap::Magma; }},
        {"Log Hz off", [](const auto& l) { return l.log_switch->center(); },
         [](const auto& s) { return !s.log_frequency; }},
        {"Log Hz on", [](const auto& l) { return l.log_switch->center(); },
         [](const auto& s) { return s.log_frequency; }},
        // The two ranges meet at -30 dB: pushed towards each other they stop there.
        {"floor at its top", slider_end(true, true),
         [](const auto& s) { return s.floor_db == -30.0f && s.ceiling_db == -5.0f; }},
        {"ceiling at its bottom", slider_end(false, false),
         [](const auto& s) { return s.ceiling_db == -30.0f && s.floor_db == -30.0f; }},
        {"floor at its bottom", slider_end(true, false),
         [](const auto& s) { return s.floor_db == -120.0f; }},
        {"ceiling at its top", slider_end(false, true),
         [](const auto& s) { return s.ceiling_db == 0.0f; }},
    };
    core::Project& project = f.app->project;
    const std::uint64_t revision = project.revision;
    const std::size_t undo = project.undo_stack.size();
    const bool dirty = project.dirty;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store_a_tile();
        click(c.at(section()));
        EXPECT_TRUE(c.holds(settings()));
        EXPECT_TRUE(cache().ready.empty());
        EXPECT_TRUE(cache().last_by_asset.empty());
        EXPECT_EQ(f.gui->textures().live_count(), 0u);
    }
    EXPECT_EQ(project.revision, revision);
    EXPECT_EQ(project.undo_stack.size(), undo);
    EXPECT_EQ(project.dirty, dirty);
}

TEST_F(SpectrogramSection, AClosedSectionSumsUpItsFftSizeAndItsSummaryOpensIt) {
    click(title());
    click(section().fft_chips[2]->center());
    click(title());
    ASSERT_FALSE(f.app->fx_open(FxSection::Spectrogram));
    EXPECT_EQ(spectrogram_summary(settings()), "FFT 2048");
    // Opening is no change of the settings: the tiles stay.
    store_a_tile();
    click(section().summary->center());
    EXPECT_TRUE(f.app->fx_open(FxSection::Spectrogram));
    EXPECT_EQ(cache().ready.size(), 1u);
}

TEST(SpectrogramSectionRules, SliderWidthAndLabels) {
    const struct {
        float available, width;
    } widths[] = {{150.0f, 80.0f}, {176.0f, 80.0f}, {177.0f, 81.0f}, {300.0f, 204.0f}};
    for (const auto& w : widths)
        EXPECT_EQ(spectrogram_slider_width(w.available), w.width) << w.available;
    EXPECT_EQ(colormap_label(dsp::Colormap::Magma), "Magma");
    EXPECT_EQ(colormap_label(dsp::Colormap::Mono), "Mono");
    EXPECT_EQ(spectrogram_summary({}), "FFT 1024");
}

TEST_F(SpectrogramSection, TheWheelOverThePanelBringsTheSlidersUpAndOverTheTimelineNot) {
    click(title());
    ASSERT_TRUE(section().ceiling_slider);
    // With the EQ section open the sliders lie below the window.
    ASSERT_GT(section().ceiling_slider->max.y, 860.0f);
    const float panel_x = header()->center().x;
    auto wheel_at = [&](Vec2 p) {
        at(p, false);
        gui::FrameInput in;
        in.pointer = p;
        in.scroll_delta = {0.0f, -3.0f * gui::kPointsPerWheelLine};
        f.frame(std::move(in));
        at(p, false);
    };

    // Over the timeline the panel stays where it is.
    const float before = header()->min.y;
    wheel_at({400.0f, 400.0f});
    EXPECT_EQ(header()->min.y, before);

    // Three notches down over the panel: the page moves up, the sliders come in.
    wheel_at({panel_x, 400.0f});
    EXPECT_LT(header()->min.y, before - 20.0f);
    EXPECT_LE(section().ceiling_slider->max.y, 860.0f);
}
