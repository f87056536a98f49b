// The quick tour: its keys, target, glide and card placement as tables, the
// texts of its steps, and every way it starts, ends and stops, in frames.
#include <gtest/gtest.h>

#include <cmath>

#include "onboarding_fixture.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/gui/key_translation.hpp"
#include "quillet/gui/text_layout.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "quillet/ui/timeline/track_header.hpp"
#include "quillet/ui/tour/quick_tour.hpp"

namespace quillet::ui {
namespace {

namespace key = gui::sdl_key;
using gui::Rect;
using gui::Vec2;
using testing::OnboardingFixture;

gui::KeyEvent k(std::int32_t code) {
    return *gui::key_event_from_sdl(code, 0, false, {});
}

TEST(QuickTour, Keys) {
    struct Case {
        const char* name;
        std::uint64_t step;
        std::vector<gui::KeyEvent> keys;
        TourKeys expect;
    };
    const Case cases[] = {
        {"Escape ends", 2, {k(key::kEscape)}, {2, true}},
        {"Right moves on", 2, {k(key::kRight)}, {3, false}},
        {"Enter moves on", 0, {k(key::kReturn)}, {1, false}},
        {"Right on the last step ends", 5, {k(key::kRight)}, {5, true}},
        {"Enter on the last step ends", 5, {k(key::kKeypadEnter)}, {5, true}},
        {"Left moves back", 3, {k(key::kLeft)}, {2, false}},
        {"Left on the first step does nothing", 0, {k(key::kLeft)}, {0, false}},
        {"Escape and Right in one frame end", 1, {k(key::kRight), k(key::kEscape)}, {1, true}},
        {"other keys do nothing", 1, {k(' '), k('s')}, {1, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tour_keys(c.step, c.keys), c.expect) << c.name;
}

TEST(QuickTour, TargetsGrowAndStayOnTheScreen) {
    const Rect screen{{0, 24}, {1400, 860}};
    TourHighlightRects rects;
    rects.rects[0] = Rect{{10, 60}, {200, 90}};
    rects.rects[3] = Rect{{300, 150}, {1400, 520}};
    EXPECT_EQ(tour_target(0, rects, screen), (Rect{{5, 55}, {205, 95}}));
    // Grown by 3, then kept 2 inside the screen's right edge.
    EXPECT_EQ(tour_target(3, rects, screen), (Rect{{297, 147}, {1398, 523}}));
    // Never recorded: 320 × 120 at the screen's centre, grown.
    EXPECT_EQ(tour_target(4, rects, screen),
              Rect::from_center_size(screen.center(), {320, 120}).expand(3));
    // Past the last step: the last step's area.
    rects.rects[5] = Rect{{900, 60}, {1300, 90}};
    EXPECT_EQ(tour_target(9, rects, screen), tour_target(5, rects, screen));
    // A screen smaller than the area: the rectangle stays inside, top-left first.
    const Rect tiny{{0, 24}, {100, 50}};
    const Rect t = tour_target(3, rects, tiny);
    EXPECT_GE(t.min.x, 2.0f);
    EXPECT_LE(t.max.x, 98.0f);
    EXPECT_LE(t.min.x, t.max.x);
    EXPECT_LE(t.min.y, t.max.y);
    EXPECT_EQ(tour_screen({{0, 0}, {1400.01f, 860.0f}}, kMenuRowHeight),
              (Rect{{0, 24}, {1400.0f, 860.0f}}));
}

TEST(QuickTour, TheGlideSettlesAndSnaps) {
    const Rect from{{0, 24}, {100, 80}};
    const Rect to{{600, 300}, {900, 500}};
    EXPECT_FALSE(glide_highlight(std::nullopt, to, 0.016f).moving);
    EXPECT_EQ(glide_highlight(std::nullopt, to, 0.016f).highlight, to);
    // At 60 frames a second it arrives within 40 frames, moving every frame before.
    std::optional<Rect> last = from;
    int frames = 0;
    for (; frames < 100; ++frames) {
        const TourGlide g = glide_highlight(last, to, 1.0f / 60.0f);
        last = g.highlight;
        if (!g.moving)
            break;
    }
    EXPECT_EQ(*last, to);
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 40);
    // Within 0.75 points (the four coordinates' distances summed) it snaps.
    const Rect near{{to.min.x + 0.2f, to.min.y}, {to.max.x, to.max.y + 0.5f}};
    EXPECT_FALSE(glide_highlight(near, to, 0.016f).moving);
    // A huge or broken frame time moves by at most the 50 ms step.
    const TourGlide slow = glide_highlight(from, to, 3.0f);
    EXPECT_LT(slow.highlight.min.x, 600.0f * (1.0f - std::exp(-0.8f)) + 0.01f);
    EXPECT_TRUE(glide_highlight(from, to, NAN).moving);
}

TEST(QuickTour, CardPlacementOnEveryScreen) {
    const Rect screens[] = {{{0, kMenuRowHeight}, {960, 580}},
                            {{0, kMenuRowHeight}, {1400, 860}},
                            {{0, kMenuRowHeight}, {300, 200}},
                            {{0, kMenuRowHeight}, {0, 0}}};
    for (const Rect& screen : screens) {
        const float sw = screen.width();
        // The recorded areas of a window this size, one never recorded.
        TourHighlightRects rects;
        rects.rects[0] = Rect{{8, 72}, {190, 100}};
        rects.rects[1] = Rect{{200, 72}, {480, 100}};
        rects.rects[2] = Rect{{0, 150}, {242, 500}};
        rects.rects[3] = Rect{{242, 116}, {std::max(sw - 310, 400.0f), 486}};
        rects.rects[5] = Rect{{std::max(sw - 420, 0.0f), 74}, {std::max(sw - 6, 10.0f), 102}};
        for (std::uint64_t step = 0; step < 6; ++step) {
            SCOPED_TRACE(::testing::Message() << sw << "x" << screen.height() << " step " << step);
            const Rect target = tour_target(step, rects, screen);
            const TourCardPlacement at = place_tour_card(step, target, screen);
            const Rect card = Rect::from_min_size(at.top_left, {at.width, kTourCardHeight});
            EXPECT_TRUE(std::isfinite(at.top_left.x) && std::isfinite(at.top_left.y));
            EXPECT_GE(at.width, 0.0f);
            EXPECT_LE(at.width, kTourCardMaxWidth);
            // Never left of or above the margin, even where nothing fits.
            EXPECT_GE(card.min.x, screen.min.x + kTourMargin);
            EXPECT_GE(card.min.y, screen.min.y + kTourMargin);
            const bool fits = sw >= at.width + 2 * kTourMargin &&
                              screen.height() >= kTourCardHeight + 2 * kTourMargin;
            if (!fits)
                continue;
            EXPECT_LE(card.max.x, screen.max.x - kTourMargin);
            EXPECT_LE(card.max.y, screen.max.y - kTourMargin);
            // The side the rules choose where there is room; with none, below
            // (pulled up onto the target by the screen's bottom margin).
            const float m = kTourMargin;
            const bool right = step == 2 && target.max.x + m + at.width + m <= screen.max.x;
            const bool left = step == 4 && target.min.x - m - at.width >= screen.min.x + m;
            const bool below = target.max.y + m + kTourCardHeight + m <= screen.max.y;
            const bool above = target.min.y - m - kTourCardHeight > screen.min.y + m;
            if (right) {
                EXPECT_EQ(at.edge, ArrowEdge::Left);
                EXPECT_GE(card.min.x, target.max.x);
            } else if (left) {
                EXPECT_EQ(at.edge, ArrowEdge::Right);
                EXPECT_LE(card.max.x, target.min.x);
            } else if (below) {
                EXPECT_EQ(at.edge, ArrowEdge::Top);
                EXPECT_GE(card.min.y, target.max.y);
            } else if (above) {
                EXPECT_EQ(at.edge, ArrowEdge::Bottom);
                EXPECT_LE(card.max.y, target.min.y);
            } else {
                EXPECT_EQ(at.edge, ArrowEdge::Top);
            }
            if (at.edge == ArrowEdge::Top || at.edge == ArrowEdge::Bottom) {
                EXPECT_GE(at.arrow, card.min.x + 22.0f);
                EXPECT_LE(at.arrow, card.max.x - 22.0f);
            } else {
                EXPECT_GE(at.arrow, card.min.y + 26.0f);
                EXPECT_LE(at.arrow, card.max.y - 26.0f);
            }
        }
    }
    // The inspector fills the left of a narrow window: the card goes below it.
    const Rect narrow{{0, kMenuRowHeight}, {500, 860}};
    const TourCardPlacement at = place_tour_card(4, Rect{{200, 100}, {500, 400}}, narrow);
    EXPECT_EQ(at.edge, ArrowEdge::Top);
    EXPECT_EQ(clamp_low_wins(5.0f, 10.0f, 0.0f), 10.0f);
}

TEST(QuickTour, StepTextsFollowTheKeymapAndTheLanguage) {
    const TourStepText premiere = tour_step_text(0, Language::English, KeymapPreset::Premiere);
    ASSERT_EQ(premiere.pairs.size(), 3u);
    EXPECT_EQ(linux_key_text(premiere.pairs[1].keys), "Ctrl+K");
    EXPECT_EQ(premiere.pairs[1].label, "Split clip");
    // "S" splits with Premiere / Audition; "N" snaps in every preset.
    EXPECT_EQ(premiere.pairs[2].keys, "N");
    EXPECT_EQ(premiere.pairs[2].label, "Snap");
    const TourStepText quillet = tour_step_text(0, Language::English, KeymapPreset::Quillet);
    EXPECT_EQ(quillet.pairs[1].keys, "S");
    EXPECT_EQ(quillet.pairs[2].keys, "N");
    EXPECT_EQ(tour_step_text(2, Language::Chinese, KeymapPreset::Quillet).pairs[1].keys, "双击");
    EXPECT_EQ(tour_step_text(2, Language::Japanese, KeymapPreset::Quillet).pairs[1].keys,
              "2×Click");
    // The platform's facilities by their Linux names.
    const TourStepText transport = tour_step_text(1, Language::English, KeymapPreset::Quillet);
    EXPECT_NE(transport.body.find("PulseAudio playback"), std::string::npos) << transport.body;
    EXPECT_EQ(transport.body.find("Mac"), std::string::npos);
    EXPECT_NE(tour_step_text(4, Language::English, KeymapPreset::Quillet).body.find("LV2"),
              std::string::npos);
    EXPECT_EQ(tour_step_text(5, Language::English, KeymapPreset::Quillet).pairs[2].label,
              "PulseAudio");
    for (std::uint64_t s = 0; s < 6; ++s) {
        for (Language l : kAllLanguages) {
            const TourStepText t = tour_step_text(s, l, KeymapPreset::Logic);
            EXPECT_FALSE(t.title.empty() || t.body.empty() || t.pairs.empty());
        }
    }
}

// The step about the track header sends the user to the automation chip by
// the caption the header draws on it, in every language.
TEST(QuickTour, TheHeaderStepNamesTheAutomationChipAsItIsDrawn) {
    for (Language l : kAllLanguages) {
        const std::string body = tour_step_text(2, l, KeymapPreset::Quillet).body;
        EXPECT_NE(body.find(kAutomationChipCaption), std::string::npos) << body;
        EXPECT_EQ(body.find("Auto"), std::string::npos) << body;
    }
}

// The bodies as the card wraps them (11.6 points, the card's 320 points and
// narrower cards): no line of Japanese or Chinese starts with the punctuation
// that closes what comes before it.
TEST(QuickTour, EastAsianStepsKeepClosingPunctuationOnTheLineItCloses) {
    const std::u32string closing = U"。、，．：；！？」』）】〉》・";
    for (Language l : {Language::Japanese, Language::Chinese}) {
        auto g = gui::Gui::create_headless({1400, 860});
        install_fonts(*g, l);
        g->wait_for_fonts();
        const gui::FontId body_font = gui::FontId::proportional(11.6f);
        auto measure = [&](std::string_view s) { return g->text_size(s, body_font).x; };
        for (std::uint64_t step = 0; step < 6; ++step) {
            const std::string body =
                linux_key_text(tour_step_text(step, l, KeymapPreset::Quillet).body);
            for (float width : {320.0f, 280.0f, 240.0f, 200.0f}) {
                const auto lines = gui::wrap_to_width(body, width, measure);
                EXPECT_GT(lines.size(), 1u);
                for (std::size_t i = 1; i < lines.size(); ++i) {
                    ASSERT_FALSE(lines[i].empty());
                    const char32_t first = base::decode_utf8(lines[i], 0).code_point;
                    EXPECT_EQ(closing.find(first), std::u32string::npos)
                        << language_code(l) << " step " << step + 1 << " at " << width
                        << " points, line " << i + 1 << ": " << lines[i];
                }
            }
        }
    }
}

// ---- in frames ----

struct TourFixture : OnboardingFixture {
    TourFixture() : OnboardingFixture(false) {
        std::filesystem::remove(tmp / "quillet" / "tour_seen_v1.txt");
        run_command(*app, *gui, Command{CommandKind::StartQuickTour, 0});
        frame();
        frame();
    }
    bool marker() const { return file("tour_seen_v1.txt") == std::optional<std::string>("1"); }
};

TEST(QuickTour, EveryWayToEndWritesTheMarker) {
    struct Way {
        const char* name;
        std::function<void(TourFixture&)> act;
    };
    const Way ways[] = {
        {"Escape", [](TourFixture& f) { f.press(key::kEscape); }},
        {"Right on the last step",
         [](TourFixture& f) {
             f.app->tour->step = 5;
             f.press(key::kRight);
         }},
        {"the last step's button",
         [](TourFixture& f) {
             f.app->tour->step = 5;
             f.frame();
             f.frame();
             f.click(tour_card_rects(*f.gui).next);
         }},
        {"End tour", [](TourFixture& f) { f.click(tour_card_rects(*f.gui).end); }},
        {"the close button", [](TourFixture& f) { f.click(tour_card_rects(*f.gui).close); }},
        {"a click on the dimmed area",
         [](TourFixture& f) {
             f.click({{1300, 800}, {1310, 810}});
         }},
    };
    for (const Way& way : ways) {
        TourFixture f;
        ASSERT_TRUE(f.app->tour) << way.name;
        way.act(f);
        EXPECT_FALSE(f.app->tour) << way.name;
        EXPECT_TRUE(f.marker()) << way.name;
    }
}

TEST(QuickTour, StopsWriteNothing) {
    {
        TourFixture f;
        run_command(*f.app, *f.gui, Command{CommandKind::OpenQuickSetup, 0});
        f.frame();
        EXPECT_FALSE(f.app->tour);
        EXPECT_FALSE(f.file("tour_seen_v1.txt"));
    }
    {
        TourFixture f;
        // The status bar's Tour button stops a running tour.
        f.app->tour.reset();
        f.frame();
        EXPECT_FALSE(f.file("tour_seen_v1.txt"));
    }
}

TEST(QuickTour, ButtonsStepsInspectorAndGlide) {
    TourFixture f;
    App& app = *f.app;
    EXPECT_FALSE(app.pending_modal);
    ASSERT_TRUE(app.tour);
    EXPECT_EQ(app.tour->step, 0u);
    ASSERT_TRUE(app.tour->last_highlight);
    // The first highlight is the tools' area, grown by 5 (and kept on screen).
    const Rect screen = tour_screen(f.gui->screen_rect(), kMenuRowHeight);
    ASSERT_TRUE(app.tour_highlight_rects.rects[0]);
    EXPECT_EQ(*app.tour->last_highlight, tour_target(0, app.tour_highlight_rects, screen));
    EXPECT_NEAR(app.tour->last_highlight->max.x, app.tour_highlight_rects.rects[0]->max.x + 5,
                0.01);
    EXPECT_EQ(tour_card_rects(*f.gui).back.width(), 0.0f);

    // A click inside the card is the card's.
    f.click(tour_card_rects(*f.gui).card.shrink(40));
    ASSERT_TRUE(app.tour);
    f.click(tour_card_rects(*f.gui).next);
    ASSERT_TRUE(app.tour);
    EXPECT_EQ(app.tour->step, 1u);
    // Moving on glides: the highlight is between the two areas and a frame is asked for.
    gui::FrameInput in;
    in.key_events.push_back(k(key::kRight));
    f.frame(in);
    EXPECT_EQ(app.tour->step, 2u);
    EXPECT_EQ(f.gui->repaint_delay(), 0.0);
    const Rect headers = tour_target(2, app.tour_highlight_rects, screen);
    EXPECT_NE(*app.tour->last_highlight, headers);
    for (int i = 0; i < 60; ++i)
        f.frame();
    EXPECT_EQ(*app.tour->last_highlight, headers);
    f.click(tour_card_rects(*f.gui).back);
    EXPECT_EQ(app.tour->step, 1u);

    // Step 4 shows the inspector, whose area is highlighted once drawn.
    app.inspector_shown = false;
    app.tour->step = 4;
    f.frame();
    EXPECT_TRUE(app.inspector_shown);
    for (int i = 0; i < 60; ++i)
        f.frame();
    ASSERT_TRUE(app.tour_highlight_rects.rects[4]);
    EXPECT_EQ(*app.tour->last_highlight, tour_target(4, app.tour_highlight_rects, screen));
}

// The quick setup starts the tour at its first step, and the Enter that
// finished the setup does not move the tour on.
TEST(QuickTour, StartedByTheQuickSetup) {
    OnboardingFixture f(true);
    f.frame();
    f.press(key::kReturn);
    f.press(key::kReturn);
    f.press(key::kReturn);
    ASSERT_FALSE(f.app->pending_modal);
    ASSERT_TRUE(f.app->tour);
    f.frame();
    EXPECT_EQ(f.app->tour->step, 0u);
}

}  // namespace
}  // namespace quillet::ui
