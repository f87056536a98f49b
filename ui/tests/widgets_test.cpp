#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/widgets/icons.hpp"
#include "quillet/ui/widgets/widgets.hpp"

using namespace quillet::ui;
namespace gui = quillet::gui;
using gui::Color;
using gui::Rect;
using gui::Vec2;

namespace {

// Runs one headless frame with the pointer at `pointer`.
template <class F>
void frame(gui::Gui& g, std::optional<Vec2> pointer, bool down, F&& body, bool shift = false) {
    gui::FrameInput input;
    input.pointer = pointer;
    input.button_down[0] = down;
    input.modifiers.shift = shift;
    input.frame_seconds = 1.0f / 60.0f;
    g.begin_frame(input, {800, 600}, false);
    body();
    g.end_frame();
}

Rect bounds(const std::vector<IconShape>& shapes) {
    Rect b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const auto& s : shapes) {
        for (Vec2 p : s.points) {
            const float r =
                s.kind == IconShape::Kind::FilledCircle || s.kind == IconShape::Kind::CircleOutline
                    ? s.radius
                    : 0.0f;
            b = b.union_with({{p.x - r, p.y - r}, {p.x + r, p.y + r}});
        }
    }
    return b;
}

}  // namespace

TEST(Icons, StrokeWidthAndSquareFit) {
    struct Case {
        Rect rect;
        float stroke;
    };
    const Case cases[] = {
        {{{0, 0}, {4, 4}}, 1.2f},        // tiny: at least 1.2
        {{{0, 0}, {14, 14}}, 1.2936f},   // 0.22 × 0.42 × 14
        {{{0, 0}, {100, 100}}, 1.8f},    // large: at most 1.8
        {{{0, 0}, {200, 14}}, 1.2936f},  // wide: the height decides
    };
    for (const Case& c : cases)
        EXPECT_NEAR(icon_stroke_width(c.rect), c.stroke, 1e-4f);

    // A wide rectangle keeps the icon square and centred.
    const Rect wide{{0, 0}, {200, 50}};
    const Rect b = bounds(icon_shapes(IconKind::Record, wide, Color::white()));
    EXPECT_NEAR(b.center().x, 100.0f, 1e-3f);
    EXPECT_NEAR(b.center().y, 25.0f, 1e-3f);
    EXPECT_NEAR(b.width(), 2 * 0.72f * 0.42f * 50.0f, 1e-3f);
    EXPECT_NEAR(b.height(), b.width(), 1e-3f);
}

TEST(Icons, EveryKindHasShapesInsideItsSquare) {
    const Rect r{{10, 10}, {34, 34}};
    for (int k = 0; k < kIconKindCount; ++k) {
        const auto shapes = icon_shapes(static_cast<IconKind>(k), r, Color::white());
        ASSERT_FALSE(shapes.empty()) << k;
        const Rect b = bounds(shapes);
        // Every shape stays within the square of side 2 R around the centre
        // (the pause bars' minimum width aside, which a 24-point square covers).
        EXPECT_GE(b.min.x, r.min.x) << k;
        EXPECT_LE(b.max.x, r.max.x) << k;
        EXPECT_GE(b.min.y, r.min.y) << k;
        EXPECT_LE(b.max.y, r.max.y) << k;
    }
}

TEST(Icons, TransparentColourDrawsNoStrokedPaths) {
    const Rect r{{0, 0}, {24, 24}};
    for (IconKind k :
         {IconKind::Loop, IconKind::ZoomFit, IconKind::ChevronUp, IconKind::ChevronDown,
          IconKind::Undo, IconKind::Redo, IconKind::Moon, IconKind::Magnet}) {
        for (const auto& s : icon_shapes(k, r, Color::transparent()))
            EXPECT_FALSE(s.kind == IconShape::Kind::Stroke && s.points.size() > 2)
                << static_cast<int>(k);
    }
    // The magnet's stroke is 1.15 S within 1.4..2.0; the moon has 17 + 13 points.
    const auto magnet = icon_shapes(IconKind::Magnet, {{0, 0}, {100, 100}}, Color::white());
    EXPECT_EQ(magnet.front().points.size(), 17u);
    EXPECT_FLOAT_EQ(magnet.front().width, 2.0f);
    const auto moon = icon_shapes(IconKind::Moon, r, Color::white());
    ASSERT_EQ(moon.size(), 2u);
    EXPECT_EQ(moon[0].points.size(), 17u);
    EXPECT_EQ(moon[1].points.size(), 13u);
    // The rim starts upper right and ends upper left, passing the bottom.
    EXPECT_GT(moon[0].points.front().x, 12.0f);
    EXPECT_LT(moon[0].points.front().y, 12.0f);
    EXPECT_LT(moon[0].points.back().x, 12.0f);
    EXPECT_GT(moon[0].points[8].y, 12.0f);
}

TEST(Icons, ButtonColours) {
    const ThemePalette p = palette_for(false);
    const Color tint = p.green;
    struct Case {
        bool selected;
        std::optional<Color> tint;
        bool hovered;
        IconButtonLook want;
    };
    const Case cases[] = {
        {true, tint, false, {tint, tint, 1.0f, Color::white()}},
        {true, std::nullopt, true, {p.control, p.border_strong, 1.0f, p.text}},
        {false, tint, true, {p.hover, p.border, 1.0f, p.text}},
        {false,
         std::nullopt,
         false,
         {Color::transparent(), Color::transparent(), 0.0f, p.text_muted}},
    };
    for (const Case& c : cases) {
        const IconButtonLook got = icon_button_look(p, c.selected, c.tint, c.hovered);
        EXPECT_EQ(got.fill, c.want.fill);
        EXPECT_EQ(got.outline, c.want.outline);
        EXPECT_EQ(got.outline_width, c.want.outline_width);
        EXPECT_EQ(got.icon, c.want.icon);
    }
}

TEST(Widgets, KnobMappings) {
    // Linear, logarithmic, and logarithmic with min ≤ 0 (which stays linear).
    EXPECT_NEAR(knob_position(0.0f, -1.0f, 1.0f, false), 0.5f, 1e-6f);
    EXPECT_NEAR(knob_position(1000.0f, 20.0f, 20000.0f, true), std::log(50.0f) / std::log(1000.0f),
                1e-5f);
    EXPECT_NEAR(knob_position(0.0f, -10.0f, 10.0f, true), 0.5f, 1e-6f);
    // Out of range sits at the nearest end; NaN at the start.
    EXPECT_EQ(knob_position(5.0f, -1.0f, 1.0f, false), 1.0f);
    EXPECT_EQ(knob_position(-5.0f, -1.0f, 1.0f, false), 0.0f);
    EXPECT_EQ(knob_position(NAN, -1.0f, 1.0f, false), 0.0f);
    EXPECT_NEAR(knob_value_at(0.5f, 20.0f, 20000.0f, true), 20.0f * std::sqrt(1000.0f), 0.05f);

    struct Drag {
        float value, dy;
        bool fine;
        std::optional<float> want;
    };
    const Drag drags[] = {
        {0.0f, -100.0f, false, 0.55f},        // up 100 points: 0.55 of the scale (range 1)
        {0.0f, -100.0f, true, 0.121f},        // with Shift: 0.121
        {0.0f, 0.005f, false, std::nullopt},  // under 0.01 point: no change
        {5.0f, 10.0f, false, 1.0f - 0.055f},  // out of range: the drag writes a value inside
    };
    for (const Drag& d : drags) {
        const auto got = knob_drag(d.value, d.dy, d.fine, 0.0f, 1.0f, false);
        ASSERT_EQ(got.has_value(), d.want.has_value());
        if (got) {
            EXPECT_NEAR(*got, *d.want, 1e-5f);
        }
    }
    EXPECT_EQ(knob_arc_segments(0.0f, 0.2f), 4);
    EXPECT_EQ(knob_arc_segments(0.0f, 1.0f), 14);
    EXPECT_EQ(knob_arc_segments(0.75f * 3.14159265f, 2.25f * 3.14159265f), 48);
}

// Knob captions read on the card they stand on (filled with `control`) in
// both themes: a contrast of at least 4.5:1, at the small text size or more.
TEST(Widgets, KnobCaptionsReadOnTheirCard) {
    auto luminance = [](gui::Color c) {
        auto channel = [](std::uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    auto contrast = [&](gui::Color a, gui::Color b) {
        const double la = luminance(a) + 0.05;
        const double lb = luminance(b) + 0.05;
        return std::max(la, lb) / std::min(la, lb);
    };
    for (bool dark : {false, true}) {
        const ThemePalette p = palette_for(dark);
        EXPECT_GE(contrast(knob_label_colour(p), p.control), 4.5) << (dark ? "dark" : "light");
    }
    EXPECT_GE(kKnobLabelFont.size, 10.5f);
}

TEST(Widgets, SliderPressesAndMeterRules) {
    // A slider at left 0, width 114 (track 5..109, read-out limit 118), -36..12.
    // A press on the read-out changes nothing; a press that went down on the
    // track pins to the end the pointer passed, however far one frame took it.
    struct Case {
        float x;
        float press_x;
        std::optional<float> value;
    };
    const Case cases[] = {
        {5.0f, 5.0f, -36.0f},     {57.0f, 57.0f, -12.0f},  {117.0f, 117.0f, 12.0f},
        {118.5f, 118.5f, {}},     {160.0f, 140.0f, {}},    {57.0f, 140.0f, -12.0f},
        {118.5f, 60.0f, 12.0f},   {400.0f, 60.0f, 12.0f},  {1.0e6f, 100.0f, 12.0f},
        {-400.0f, 60.0f, -36.0f}, {-1.0e6f, 5.0f, -36.0f}, {300.0f, 118.0f, 12.0f},
    };
    for (const Case& c : cases) {
        const auto v = slider_value_at(c.x, c.press_x, 0.0f, 114.0f, -36.0f, 12.0f);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.x << " pressed at " << c.press_x;
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-4f) << c.x << " pressed at " << c.press_x;
        }
    }

    EXPECT_EQ(gain_reduction_fraction(0.0f), 0.0f);
    EXPECT_EQ(gain_reduction_fraction(3.0f), 0.0f);
    EXPECT_EQ(gain_reduction_fraction(-30.0f), 1.0f);
    EXPECT_NEAR(gain_reduction_fraction(-6.0f), 0.25f, 1e-6f);
    EXPECT_EQ(gain_reduction_text(-30.0f), "-30.0 dB");
    EXPECT_EQ(gain_reduction_text(0.0f), "+0.0 dB");

    const ThemePalette light = palette_for(false);
    const ThemePalette dark = palette_for(true);
    EXPECT_EQ(chip_look(light, true, true).text, Color::white());
    // On the dark theme's near-white `text` fill the label must stay readable.
    EXPECT_EQ(chip_look(dark, true, true).text, dark.base);
    EXPECT_EQ(chip_look(dark, true, false).fill, dark.groove);
    EXPECT_EQ(chip_look(dark, false, false).text, dark.text_faint);
}

TEST(Widgets, KnobAndSliderThroughTheFacade) {
    auto g = gui::Gui::create_headless({800, 600});
    const ThemePalette palette = palette_for(false);
    float pan = 0.0f;
    float gain = -6.0f;
    bool changed_knob = false;
    bool changed_slider = false;
    auto draw = [&] {
        gui::Ui ui(*g, {{0, 0}, {800, 600}}, gui::Layout::top_down(), 7);
        changed_knob = knob(ui, palette, pan, false, true, palette.text_muted, {}, -1.0f, 1.0f,
                            0.0f, 26.0f, "C")
                           .changed;
        changed_slider =
            slider_row(ui, palette, gain, palette.accent, "-6.0", -36.0f, 12.0f, 0.0f, 114.0f)
                .changed;
    };
    // The knob is 52 × 40 at the top; drag it up by 40 points.
    frame(*g, Vec2{26, 20}, false, draw);
    frame(*g, Vec2{26, 20}, true, draw);
    frame(*g, Vec2{26, 0}, true, draw);
    frame(*g, Vec2{26, -20}, true, draw);
    frame(*g, Vec2{26, -20}, false, draw);
    EXPECT_NEAR(pan, 2.0f * 0.0055f * 40.0f, 1e-4f);

    // A double-click on the slider (at y 45..63) returns it to 0 dB and reports it.
    gain = -6.0f;
    for (int i = 0; i < 2; ++i) {
        frame(*g, Vec2{20, 54}, true, draw);
        frame(*g, Vec2{20, 54}, false, draw);
    }
    EXPECT_TRUE(changed_slider);
    EXPECT_EQ(gain, 0.0f);

    // A quick drag: pressed on the track, the next frames find the pointer far
    // past the right end, then far past the left end. The value follows to each end.
    frame(*g, Vec2{60, 54}, false, draw);
    frame(*g, Vec2{60, 54}, true, draw);
    frame(*g, Vec2{700, 54}, true, draw);
    frame(*g, Vec2{700, 54}, true, draw);
    EXPECT_EQ(gain, 12.0f);
    frame(*g, Vec2{-300, 54}, true, draw);
    EXPECT_EQ(gain, -36.0f);
    frame(*g, Vec2{-300, 54}, false, draw);
}

TEST(Widgets, ToggleFlipsAndAnimates) {
    auto g = gui::Gui::create_headless({800, 600});
    const ThemePalette palette = palette_for(true);
    bool on = false;
    gui::Response r;
    auto draw = [&] {
        gui::Ui ui(*g, {{0, 0}, {800, 600}}, gui::Layout::top_down(), 11);
        r = toggle_switch(ui, palette, on, palette.accent);
    };
    frame(*g, Vec2{10, 7}, false, draw);
    frame(*g, Vec2{10, 7}, true, draw);
    frame(*g, Vec2{10, 7}, false, draw);
    EXPECT_TRUE(on);
    EXPECT_TRUE(r.changed);
    // While the knob slides the switch keeps asking for frames.
    EXPECT_EQ(g->repaint_delay(), 0.0);
    frame(*g, Vec2{10, 7}, false, draw);
    EXPECT_FALSE(r.changed);
}
