// The master page's rules as tables: what the heading and section chips
// write, summaries, column widths, the correlation bar, the loudness and
// true-peak read-outs and the goniometer's mapping.
#include <gtest/gtest.h>

#include <cmath>

#include "quillet/ui/fx_panel/knob_groups.hpp"
#include "quillet/ui/fx_panel/master_sections.hpp"
#include "quillet/ui/fx_panel/stereo_field.hpp"
#include "quillet/ui/fx_panel/track_sections.hpp"

using namespace quillet;
using namespace quillet::ui;
using settings::CompressorConfig;
using settings::MasterBusConfig;
using settings::ParametricEqConfig;
using settings::TruePeakLimiterConfig;

namespace {

settings::AuPluginSlot slot(std::uint64_t id) {
    settings::AuPluginSlot s;
    s.id = id;
    s.name = "Unit";
    s.state_plist_b64 = "c3RhdGU=";
    return s;
}

// A master bus far from every chip's values.
MasterBusConfig busy_master() {
    MasterBusConfig m;
    m.eq = {true, 200, 300, 9, 700, -9, 4, 12000, 9, 9000};
    m.compressor = {true, -30, 9, 90, 900, 1, 10};
    m.limiter = {true, 12, -4, 300, false};
    m.au_plugins = {slot(1), slot(2)};
    m.mono_monitor = true;
    return m;
}

}  // namespace

TEST(MasterPageRules, HeadingChipsWriteTheirValues) {
    struct Case {
        const char* chip;
        void (*apply)(MasterBusConfig&);
        ParametricEqConfig eq;
        CompressorConfig glue;
        TruePeakLimiterConfig limiter;
        bool slots_enabled;
    };
    const Case cases[] = {
        {"Bypass", &master_bypass, ParametricEqConfig{}, CompressorConfig{},
         TruePeakLimiterConfig{false, 0, -1, 80, true}, false},
        {"Podcast",
         &master_podcast,
         {true, 65, 120, 0, 3000, 1.5f, 1, 10000, 0.5f, 19000},
         {true, -18, 2.5f, 12, 120, 6, 2},
         {true, 1.5f, -1, 70, true},
         true},
        {"Stream",
         &master_stream,
         {true, 30, 90, 0.5f, 2500, 0.5f, 0.9f, 11000, 1.0f, 20000},
         {true, -14, 2, 25, 140, 6, 1.5f},
         {true, 2, -1, 80, true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        MasterBusConfig m = busy_master();
        c.apply(m);
        EXPECT_EQ(m.eq, c.eq);
        EXPECT_EQ(m.compressor, c.glue);
        EXPECT_EQ(m.limiter, c.limiter);
        // Mono monitoring stays; the slots stay, in order, with their states.
        EXPECT_TRUE(m.mono_monitor);
        ASSERT_EQ(m.au_plugins.size(), 2u);
        EXPECT_EQ(m.au_plugins[0].id, 1u);
        EXPECT_EQ(m.au_plugins[1].state_plist_b64, "c3RhdGU=");
        EXPECT_EQ(m.au_plugins[0].enabled, c.slots_enabled);
        EXPECT_EQ(m.au_plugins[1].enabled, c.slots_enabled);
    }
    // "Bypass" gives a new project's master bus, apart from the two it keeps.
    MasterBusConfig m = busy_master();
    master_bypass(m);
    MasterBusConfig fresh;
    fresh.mono_monitor = true;
    fresh.au_plugins = m.au_plugins;
    EXPECT_EQ(m, fresh);
}

TEST(MasterPageRules, SectionChipsAndKnobDefaultsDiffer) {
    // The sections' chips leave `enabled` alone.
    TruePeakLimiterConfig limiter{false, 12, -4, 300, false};
    limiter_default(limiter);
    EXPECT_EQ(limiter, (TruePeakLimiterConfig{false, 0, -1, 80, true}));
    CompressorConfig glue{true, -30, 9, 90, 900, 1, 10};
    compressor_default(glue);
    EXPECT_EQ(glue, (CompressorConfig{true, -18, 4, 10, 120, 6, 0}));
    // A double-click on the glue knobs restores other values than the chip.
    EXPECT_EQ(fx_knobs::kGlueComp[0].shape.default_value, -14.0f);
    EXPECT_EQ(fx_knobs::kGlueComp[1].shape.default_value, 2.0f);
    EXPECT_EQ(fx_knobs::kGlueComp[2].shape.default_value, 25.0f);
    // CEIL stops at −0.1 dBTP and reads so there.
    EXPECT_EQ(fx_knobs::kLimiter[1].shape.max, -0.1f);
    EXPECT_EQ(knob_readout(KnobReadout::DbTruePeak, -0.1f), "-0.1dBTP");

    EXPECT_EQ(limiter_summary(limiter, Language::English), "Off");
    limiter = {true, 1.5f, -1, 70, true};
    EXPECT_EQ(limiter_summary(limiter, Language::English), "-1.0dBTP · +1.5dB");
    EXPECT_EQ(limiter_summary({}, Language::Korean), "끔");
}

TEST(MasterPageRules, ColumnsAndCorrelationBar) {
    EXPECT_EQ(stereo_field_columns(200).scope, 96.0f);
    EXPECT_EQ(stereo_field_columns(200).readouts, 100.0f);
    EXPECT_EQ(stereo_field_columns(300).scope, 122.0f);
    EXPECT_EQ(stereo_field_columns(300).readouts, 170.0f);

    const ThemePalette p = palette_for(false);
    struct Case {
        float correlation;
        std::optional<float> fill;
        gui::Color fill_colour;
        const char* text;
        gui::Color text_colour;
    };
    const Case cases[] = {
        {0.005f, std::nullopt, {}, "+0.00", p.text}, {-0.05f, -0.05f, p.amber, "-0.05", p.text},
        {-0.5f, -0.5f, p.red, "-0.50", p.red},       {1.3f, 1.0f, p.green, "+1.00", p.text},
        {0.15f, 0.15f, p.green, "+0.15", p.text},    {NAN, std::nullopt, {}, "+0.00", p.text},
    };
    for (const Case& c : cases) {
        const CorrelationBar bar = correlation_bar(c.correlation, p);
        EXPECT_EQ(bar.fill, c.fill) << c.correlation;
        if (c.fill) {
            EXPECT_EQ(bar.fill_colour, c.fill_colour) << c.correlation;
        }
        EXPECT_EQ(bar.text, c.text);
        EXPECT_EQ(bar.text_colour, c.text_colour) << c.correlation;
    }
}

TEST(MasterPageRules, LoudnessAndTruePeakReadOuts) {
    const ThemePalette p = palette_for(true);
    struct Peak {
        float max;
        const char* text;
        gui::Color colour;
        gui::Color outline;
    };
    const Peak peaks[] = {
        {-0.05f, "-0.1", p.red, p.red},  // "-0.05" rounds to -0.1 but is above −0.1
        {-0.5f, "-0.5", p.amber, p.border},
        {-69.5f, "--.-", p.text_faint, p.border},
        {-70.0f, "--.-", p.text_faint, p.border},
        {-3.0f, "-3.0", p.text, p.border},
        {0.0f, "+0.0", p.red, p.red},
    };
    for (const Peak& c : peaks) {
        EXPECT_EQ(true_peak_text(c.max), c.text) << c.max;
        EXPECT_EQ(true_peak_max_colour(c.max, p), c.colour) << c.max;
        EXPECT_EQ(true_peak_box_outline(c.max, p), c.outline) << c.max;
    }
    // The momentary true peak: red only strictly above −0.1.
    EXPECT_EQ(true_peak_readout_colour(0.0f, p), p.red);
    EXPECT_EQ(true_peak_text(-0.1f), "-0.1");
    EXPECT_EQ(true_peak_readout_colour(-0.1f, p), p.text_muted);
    EXPECT_EQ(true_peak_readout_colour(-69.5f, p), p.text_faint);

    EXPECT_EQ(loudness_text(-14.04f), "-14.0");
    EXPECT_EQ(loudness_text(-70.0f), "--.-");
    EXPECT_EQ(pdc_text(0.049f, p).text, "PDC 0ms");
    EXPECT_EQ(pdc_text(0.049f, p).colour, p.text_faint);
    EXPECT_EQ(pdc_text(0.05f, p).text, "PDC 0.1ms");
    EXPECT_EQ(pdc_text(0.05f, p).colour, p.accent);
    EXPECT_EQ(pdc_text(10.67f, p).text, "PDC 10.7ms");
}

TEST(MasterPageRules, GoniometerMapping) {
    const float u = 40.0f;
    const float k = u * 0.70710677f;
    // A signal in the middle rises towards "M" and is held to the circle.
    EXPECT_NEAR(scope_point(1, 1, u).x, 0.0f, 1e-4f);
    EXPECT_NEAR(scope_point(1, 1, u).y, u, 1e-4f);
    // Out of phase lies on the horizontal line, at the circle's left end.
    EXPECT_NEAR(scope_point(1, -1, u).x, -u, 1e-4f);
    EXPECT_NEAR(scope_point(1, -1, u).y, 0.0f, 1e-4f);
    // A quiet left-only signal runs along the diagonal towards "L".
    EXPECT_NEAR(scope_point(0.5f, 0, u).x, -0.5f * k, 1e-4f);
    EXPECT_NEAR(scope_point(0.5f, 0, u).y, 0.5f * k, 1e-4f);
    EXPECT_EQ(scope_point(NAN, 0, u).x, 0.0f);

    std::array<std::array<float, 2>, 96> block{};
    for (auto& pair : block)
        pair = {0.002f, -0.002f};
    EXPECT_FALSE(scope_has_trace(block));
    block[50] = {0.0f, 0.003f};
    EXPECT_TRUE(scope_has_trace(block));
}
