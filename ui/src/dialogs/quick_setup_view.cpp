// The quick setup drawn: the dim layer below the menu row, the centred window
// without title bar, and its three pages.
//
// Index:
//   [SECTION] Frame pieces: header, step tabs, button row
//   [SECTION] Step 0: language and theme
//   [SECTION] Step 1: keymap
//   [SECTION] Step 2: how to start
//   [SECTION] The layer
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/dialogs/quick_setup.hpp"
#include "quillet/ui/dialogs/quick_setup_texts.hpp"
#include "quillet/ui/shortcuts/preset_key_names.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/tour/tour_texts.hpp"
#include "quillet/ui/widgets/onboarding_widgets.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::FontId;
using gui::Painter;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::Ui;
using gui::Vec2;

// The content width of the window.
constexpr float W = 480.0f;
// draw_quick_setup stores its hit rectangles under this id, and quick_setup_rects reads them back.
constexpr gui::Id kRectsId = 0x71737274;   // "qsrt", as quick_setup_rects
constexpr gui::Id kHeightId = 0x71736874;  // "qsht": the window's height last frame
// The order matches the Language values: row i chooses static_cast<Language>(i).
constexpr std::string_view kLanguageNames[5] = {"Tiếng Việt", "English", "日本語", "简体中文",
                                                "한국어"};
// Four sample key chips per keymap preset, one row per preset in KeymapPreset order. They are run
// through linux_key_text before drawing.
constexpr std::string_view kKeymapChips[4][4] = {{"S", "Q/W", "I/O", "M"},
                                                 {"V/C", "⌘K", "Q/W", "J/K/L"},
                                                 {"⌘T", "M", "S", "C"},
                                                 {"⌘I", "⌘B", "⌘L", "⌘F"}};

FontId pt(float size) {
    return FontId::proportional(size);
}

// Holds references for one draw call: the state to show, the palette and language, and the
// outputs, namely the inputs to push and the rectangles to record.
struct Env {
    const QuickSetupModal& wizard;
    const QuickSetupChoices& choices;
    const ThemePalette& p;
    // Taken from chosen_language, so the pages switch language as soon as a row is picked.
    Language l;
    std::vector<QuickSetupInput>& inputs;
    QuickSetupRects& rects;
};

// Records a click for the caller: value is an index and twice marks a double click.
void push(Env& e, QuickSetupInput::Kind kind, std::uint8_t value = 0, bool twice = false) {
    e.inputs.push_back(QuickSetupInput{kind, value, twice});
}

// Draws an open three-point stroke, used for every check mark.
void check_mark(const Painter& p, Vec2 a, Vec2 b, Vec2 c, float width, Color color) {
    const Vec2 pts[] = {a, b, c};
    p.polyline(pts, width, color, false);
}

// [SECTION] Frame pieces: header, step tabs, button row ---------------------------

void paint_logo(const Painter& p, Rect r, Color accent) {
    // The logo's colours are fixed and the same in both themes; only the centre line takes the
    // accent.
    p.rect_filled(r, 6.0f, Color::rgb(24, 25, 28));
    p.rect_stroke(r, 6.0f, 1.0f, Color::rgb(64, 67, 75));
    const Vec2 c = r.center();
    // Draws two rings 11 px apart, one on each side of the centre, with the accent line between
    // them.
    for (float dx : {-5.5f, 5.5f}) {
        p.circle_stroke({c.x + dx, c.y}, 4.2f, 1.15f, Color::rgb(232, 232, 236));
        p.circle_filled({c.x + dx, c.y}, 1.3f, Color::rgb(160, 164, 174));
    }
    p.line({c.x, r.min.y + 4.0f}, {c.x, r.max.y - 4.0f}, 1.5f, accent);
}

void header(Ui& ui, Env& e) {
    ui.horizontal(
        [&](Ui& row) {
            // Spacing is zeroed so the logo and text sit exactly where the add_space calls place
            // them.
            row.set_item_spacing({0.0f, 0.0f});
            paint_logo(row.painter(), row.allocate_rect({26.0f, 26.0f}), e.p.accent);
            row.add_space(4.0f);
            row.vertical([&](Ui& col) {
                col.set_item_spacing({0.0f, 1.0f});
                col.horizontal(
                    [&](Ui& name) {
                        name.set_item_spacing({6.0f, 0.0f});
                        name.label("Quillet Studio", pt(14.0f), e.p.text);
                        gui::FrameStyle chip;
                        chip.fill = e.p.groove;
                        chip.rounding = 4.0f;
                        chip.inner_margin = {6.0f, 6.0f, 1.0f, 1.0f};
                        name.framed(chip, [&](Ui& c) {
                            c.label(texts::kQsPlatform(e.l), pt(10.0f), e.p.text_muted);
                        });
                    },
                    20.0f);
                // The tagline's rectangle is kept in the rects along with the clickable parts.
                e.rects.tagline = col.label(texts::kQsTagline(e.l), pt(11.0f), e.p.text_muted).rect;
            });
            // The counter is laid out from the right edge and shows the step one-based, so step 0
            // reads as 1.
            row.right_to_left([&](Ui& right) {
                right.label(texts::kQsStepCounter.format(e.l, e.wizard.step + 1), pt(11.0f),
                            e.p.text_faint);
            });
        },
        36.0f);
}

void step_tabs(Ui& ui, Env& e) {
    gui::FrameStyle frame;
    frame.fill = e.p.groove;
    frame.stroke = e.p.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 8.0f;
    frame.inner_margin = gui::Margin::same(3.0f);
    ui.framed(frame, [&](Ui& f) {
        f.horizontal(
            [&](Ui& row) {
                row.set_item_spacing({3.0f, 0.0f});
                for (std::uint8_t i = 0; i < 3; ++i) {
                    // Three tabs of (480 - 14) / 3 ≈ 155.3 px each. The remaining 14 px go to the
                    // two 3 px gaps and the frame around them.
                    const Response r = row.allocate({(W - 14.0f) / 3.0f, 26.0f}, Sense::Click,
                                                    row.make_id(fmt::format("tab{}", i)));
                    e.rects.step_tabs[i] = r.rect;
                    const Painter p = row.painter();
                    // Tabs before the current step read as done, with a green dot and muted text.
                    // Later tabs get a smaller dot in the strong border colour and faint text.
                    const bool current = i == e.wizard.step;
                    const bool before = i < e.wizard.step;
                    if (current) {
                        p.rect_filled(r.rect, 6.0f, e.p.control);
                        p.rect_stroke(r.rect, 6.0f, 1.0f, e.p.border_strong);
                    } else if (r.hovered) {
                        p.rect_filled(r.rect, 6.0f, e.p.hover);
                    }
                    const Vec2 dot{r.rect.min.x + 10.0f, r.rect.center().y};
                    p.circle_filled(dot, current || before ? 3.0f : 2.5f,
                                    current  ? e.p.accent
                                    : before ? e.p.green
                                             : e.p.border_strong);
                    // Clipped to the tab so a long label can't run past it.
                    p.with_clip(r.rect).text({r.rect.min.x + 18.0f, r.rect.center().y},
                                             gui::kLeftCenter, texts::kQsTabs[i](e.l), pt(11.0f),
                                             current  ? e.p.text
                                             : before ? e.p.text_muted
                                                      : e.p.text_faint);
                    // A click pushes the tab's index, and apply_quick_setup_input ignores indices
                    // past the last step.
                    if (r.clicked)
                        push(e, QuickSetupInput::StepTab, i);
                }
            },
            26.0f);
    });
}

void button_row(Ui& ui, Env& e) {
    ui.horizontal(
        [&](Ui& row) {
            row.set_item_spacing({6.0f, 0.0f});
            Response left;
            // Step 0 offers Skip on the first run and Cancel otherwise, and both send
            // SkipOrCancel. Later steps offer Back.
            if (e.wizard.step == 0) {
                left = framed_button(
                    row, e.wizard.first_run ? texts::kQsSkip(e.l) : texts::kQsCancel(e.l),
                    {68.0f, 28.0f}, pt(12.0f), e.p.text_muted, e.p.control, e.p.border, 6.0f,
                    "skip");
                if (left.clicked)
                    push(e, QuickSetupInput::SkipOrCancel);
            } else {
                left = framed_button(row, texts::kQsBack(e.l), {78.0f, 28.0f}, pt(12.0f), e.p.text,
                                     e.p.control, e.p.border_strong, 6.0f, "back");
                if (left.clicked)
                    push(e, QuickSetupInput::Back);
            }
            // Records whichever of the two buttons was drawn.
            e.rects.secondary = left.rect;
            row.right_to_left([&](Ui& right) {
                right.set_item_spacing({6.0f, 0.0f});
                // Laid out right to left, so the primary button takes the right edge and Done sits
                // to its left.
                const Response primary = accent_button(
                    right, e.p,
                    e.wizard.step < 2 ? texts::kQsContinue(e.l) : texts::kQsOpenStudio(e.l),
                    {98.0f, 28.0f}, pt(12.5f), "primary");
                e.rects.primary = primary.rect;
                if (primary.clicked)
                    push(e, QuickSetupInput::Primary);
                // Cleared each frame so a stale Done rectangle is not left behind once the button
                // is hidden.
                e.rects.done = Rect{};
                if (quick_setup_shows_done(e.wizard)) {
                    const Response done =
                        framed_button(right, texts::kQsDone(e.l), {64.0f, 28.0f}, pt(12.0f),
                                      e.p.text, e.p.control, e.p.border_strong, 6.0f, "done");
                    e.rects.done = done.rect;
                    if (done.clicked)
                        push(e, QuickSetupInput::Done);
                }
            });
        },
        28.0f);
}

// [SECTION] Step 0: language and theme -------------------------------------------

void language_list(Ui& ui, Env& e) {
    gui::FrameStyle frame;
    frame.fill = e.p.control;
    frame.stroke = e.p.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 8.0f;
    frame.inner_margin = gui::Margin::same(4.0f);
    const auto chosen = static_cast<std::size_t>(e.wizard.chosen_language);
    ui.framed(frame, [&](Ui& list) {
        list.set_item_spacing({0.0f, 0.0f});
        for (std::size_t i = 0; i < 5; ++i) {
            // Each row is 470 px: W less the frame's 4 px margins and 1 px stroke on each side.
            const Response r = list.allocate({W - 10.0f, 28.0f}, Sense::Click,
                                             list.make_id(fmt::format("lang{}", i)));
            e.rects.language_rows[i] = r.rect;
            const Painter p = list.painter();
            const bool is_chosen = i == chosen;
            if (is_chosen) {
                p.rect_filled(r.rect, 5.0f, e.p.blue);
            } else if (r.hovered) {
                p.rect_filled(r.rect, 5.0f, e.p.hover);
            }
            // A divider goes above each row except the first, the chosen row and the row just
            // below it, so no line crosses the blue highlight. With row 2 chosen, lines go above
            // rows 1 and 4 only.
            if (i > 0 && !is_chosen && i - 1 != chosen) {
                p.line({r.rect.min.x + 10.0f, r.rect.min.y + 0.5f},
                       {r.rect.max.x - 10.0f, r.rect.min.y + 0.5f}, 1.0f, e.p.grid);
            }
            const float cy = r.rect.center().y;
            p.text({r.rect.min.x + 10.0f, cy}, gui::kLeftCenter, kLanguageNames[i], pt(12.5f),
                   is_chosen ? Color::white() : e.p.text);
            // The chosen row gets a white check at its right edge. Otherwise, the detected
            // language's row shows the platform label there.
            if (is_chosen) {
                const float right = r.rect.max.x;
                check_mark(p, {right - 18.0f, cy + 0.3f}, {right - 15.2f, cy + 3.2f},
                           {right - 9.7f, cy - 3.0f}, 1.65f, Color::white());
            } else if (quick_setup_marks_row(e.wizard, static_cast<Language>(i))) {
                p.text({r.rect.max.x - 10.0f, cy}, gui::kRightCenter, texts::kQsPlatform(e.l),
                       pt(10.0f), e.p.text_faint);
            }
            // A double click is passed on so apply_quick_setup_input can move straight to step 1.
            if (r.clicked)
                push(e, QuickSetupInput::LanguageRow, static_cast<std::uint8_t>(i),
                     r.double_clicked);
        }
    });
}

// The miniature window of a theme card, in the card's own theme.
void theme_preview(const Painter& p, Rect card, bool dark) {
    const float x = card.min.x;
    const float y = card.min.y;
    const float right = card.max.x;
    // The miniature body is 40 px tall and inset 8 px from the card's top and sides; its top 9 px
    // form a title strip.
    const Rect body{{x + 8.0f, y + 8.0f}, {right - 8.0f, y + 48.0f}};
    const Color outline = dark ? Color::rgb(52, 55, 63) : Color::rgb(212, 212, 206);
    p.rect_filled(body, 5.0f, dark ? Color::rgb(24, 25, 28) : Color::rgb(250, 250, 249));
    const Rect strip{body.min, {body.max.x, body.min.y + 9.0f}};
    p.rect_filled(strip, 4.0f, dark ? Color::rgb(34, 36, 40) : Color::rgb(235, 235, 232),
                  gui::Corners::Top);
    p.line({strip.min.x, strip.max.y + 0.5f}, {strip.max.x, strip.max.y + 0.5f}, 1.0f, outline);
    // Bar heights as fractions of a lane's scale, shared by both lanes.
    static constexpr float kA[12] = {0.4f, 0.85f, 0.6f, 0.95f, 0.5f, 0.75f,
                                     0.9f, 0.45f, 0.8f, 0.65f, 0.5f, 0.35f};
    struct Lane {
        Rect rect;
        Color color;
        float scale;
        int offset;
    };
    // Two lanes offset horizontally from each other. The second starts its bar pattern five
    // entries later.
    const Lane lanes[2] = {
        {{{x + 16.0f, y + 21.0f}, {right - 32.0f, y + 31.0f}},
         dark ? Color::rgb(22, 163, 74) : Color::rgb(15, 117, 53),
         3.8f,
         0},
        {{{x + 42.0f, y + 34.0f}, {right - 18.0f, y + 44.0f}},
         dark ? Color::rgb(37, 99, 235) : Color::rgb(26, 71, 169),
         3.6f,
         5},
    };
    for (const Lane& lane : lanes) {
        p.rect_filled(lane.rect, 0.0f, lane.color.tint(36));
        // The spacing puts the first bar 6 px from the lane's left end and the twelfth bar 6 px
        // from its right end.
        const float step = (lane.rect.width() - 12.0f) / 11.0f;
        const float cy = lane.rect.center().y;
        for (int i = 0; i < 12; ++i) {
            const float bx = lane.rect.min.x + 6.0f + step * static_cast<float>(i);
            // Half-height of a bar: with scale 3.8 and the first value 0.4, the first bar of the
            // top lane reaches 1.52 px above and below the centre.
            const float h = lane.scale * kA[(i + lane.offset) % 12];
            p.line({bx, cy - h}, {bx, cy + h}, 1.5f, lane.color);
        }
    }
    const float px = body.min.x + body.width() * 0.44f;
    p.line({px, strip.max.y}, {px, body.max.y}, 1.5f,
           dark ? Color::rgb(244, 114, 43) : Color::rgb(217, 72, 15));
    p.rect_stroke(body, 5.0f, 1.0f, outline);
}

void theme_cards(Ui& ui, Env& e) {
    ui.horizontal(
        [&](Ui& row) {
            row.set_item_spacing({10.0f, 0.0f});
            for (int i = 0; i < 2; ++i) {
                const bool dark = i == 1;
                // Two cards of 235 px with a 10 px gap fill the 480 px width.
                const Response r = row.allocate({(W - 10.0f) / 2.0f, 86.0f}, Sense::Click,
                                                row.make_id(dark ? "dark_card" : "light_card"));
                e.rects.theme_cards[static_cast<std::size_t>(i)] = r.rect;
                // The dark card is current when the choice is Dark, and the light card is current
                // otherwise.
                const bool current = (e.choices.theme == Theme::Dark) == dark;
                const Painter p = row.painter();
                p.rect_filled(r.rect, 8.0f, current ? onboarding_accent_tint(e.p) : e.p.control);
                theme_preview(p, r.rect, dark);
                const float x = r.rect.min.x;
                const float y = r.rect.min.y;
                p.text({x + 10.0f, y + 60.0f}, gui::kLeftCenter,
                       dark ? texts::kQsDarkTitle(e.l) : texts::kQsLightTitle(e.l), pt(12.0f),
                       e.p.text);
                // Clipped 2 px inside the card so long description text stops before the border.
                p.with_clip(r.rect.shrink(2.0f))
                    .text({x + 10.0f, y + 74.5f}, gui::kLeftCenter,
                          dark ? texts::kQsDarkText(e.l) : texts::kQsLightText(e.l), pt(10.5f),
                          e.p.text_muted);
                if (current) {
                    const Vec2 c{r.rect.max.x - 16.0f, y + 66.0f};
                    p.circle_filled(c, 7.5f, e.p.accent);
                    check_mark(p, {c.x - 3.2f, c.y + 0.2f}, {c.x - 1.0f, c.y + 2.6f},
                               {c.x + 3.4f, c.y - 2.4f}, 1.5f, Color::white());
                    p.rect_stroke(r.rect, 8.0f, 1.5f, e.p.accent);
                } else {
                    p.rect_stroke(r.rect, 8.0f, 1.0f, r.hovered ? e.p.border_strong : e.p.border);
                }
                // A click pushes 0 for the light card and 1 for the dark card, matching how
                // apply_quick_setup_input reads the value.
                if (r.clicked)
                    push(e, QuickSetupInput::ThemeCard, static_cast<std::uint8_t>(i));
            }
        },
        86.0f);
}

void language_and_theme(Ui& ui, Env& e) {
    ui.label(texts::kQsLanguageHeading(e.l), pt(10.0f), e.p.text_faint);
    ui.add_space(4.0f);
    language_list(ui, e);
    ui.add_space(12.0f);
    ui.label(texts::kQsAppearanceHeading(e.l), pt(10.0f), e.p.text_faint);
    ui.add_space(4.0f);
    theme_cards(ui, e);
}

// [SECTION] Step 1: keymap --------------------------------------------------------

// A small framed label: the "Recommended" and "Quick Tour" badges.
void badge(const Painter& p, Vec2 at, std::string_view text, Color fill, Color accent) {
    // The badge is 10 px wider than its text and 15 px tall, with the text 5 px in from its left
    // edge.
    const Vec2 t = p.text_size(text, pt(9.5f));
    const Rect r = Rect::from_min_size(at, {t.x + 10.0f, 15.0f});
    p.rect_filled(r, 4.0f, fill);
    p.rect_stroke(r, 4.0f, 0.8f, accent);
    p.text({r.min.x + 5.0f, r.center().y}, gui::kLeftCenter, text, pt(9.5f), accent);
}

// preset indexes the chip table and is cast to KeymapPreset, so it must be below 4.
void keymap_card(Ui& ui, Env& e, std::size_t preset) {
    const Response r =
        ui.allocate({W, 58.0f}, Sense::Click, ui.make_id(fmt::format("keymap{}", preset)));
    e.rects.keymap_cards[preset] = r.rect;
    const bool selected = static_cast<std::size_t>(e.choices.keymap) == preset;
    const Painter p = ui.painter();
    const float x = r.rect.min.x;
    const float y = r.rect.min.y;
    // The fill goes by priority: selected first, then hovered, then plain.
    p.rect_filled(r.rect, 8.0f,
                  selected    ? onboarding_accent_tint(e.p)
                  : r.hovered ? e.p.hover
                              : e.p.control);
    if (selected) {
        p.rect_stroke(r.rect, 8.0f, 1.5f, e.p.accent);
        p.circle_filled({x + 16.0f, y + 21.0f}, 6.0f, e.p.accent);
        p.circle_filled({x + 16.0f, y + 21.0f}, 2.3f, Color::white());
    } else {
        p.rect_stroke(r.rect, 8.0f, 1.0f, r.hovered ? e.p.border_strong : e.p.border);
        p.circle_stroke({x + 16.0f, y + 21.0f}, 5.5f, 1.2f, e.p.border_strong);
    }
    const auto kind = static_cast<KeymapPreset>(preset);
    const std::string_view name = keymap_display_name(kind);
    const Rect name_rect = p.text({x + 30.0f, y + 13.0f}, gui::kLeftTop, name, pt(13.0f), e.p.text);
    // Only the first preset gets the Recommended badge, placed 6 px past the end of its name.
    if (preset == 0) {
        badge(p, {x + 36.0f + name_rect.width(), y + 13.5f}, texts::kQsRecommended(e.l),
              onboarding_accent_tint(e.p), e.p.accent);
    }
    float right = r.rect.max.x - 10.0f;
    // Chips are drawn from the last to the first, each placed left of the one before with a 4 px
    // gap, so the row ends 10 px from the card's right edge. Each chip is at least 20 px wide.
    for (std::size_t k = 4; k-- > 0;) {
        const std::string chip = linux_key_text(kKeymapChips[preset][k]);
        const float w = std::max(p.text_size(chip, pt(10.0f)).x + 10.0f, 20.0f);
        const Rect c{{right - w, y + 12.0f}, {right, y + 30.0f}};
        p.rect_filled(c, 4.0f, e.p.groove);
        p.rect_stroke(c, 4.0f, 1.0f, e.p.border_strong);
        p.text(c.center(), gui::kCenterCenter, chip, pt(10.0f), e.p.text);
        right = c.min.x - 4.0f;
    }
    // The description follows the chosen language and is clipped 4 px short of the card's right
    // edge.
    p.with_clip({r.rect.min, {r.rect.max.x - 4.0f, r.rect.max.y}})
        .text({x + 30.0f, y + 33.0f}, gui::kLeftCenter,
              linux_key_text(keymap_description(kind, e.wizard.chosen_language)), pt(10.75f),
              e.p.text_muted);
    if (r.clicked)
        push(e, QuickSetupInput::KeymapCard, static_cast<std::uint8_t>(preset), r.double_clicked);
}

void keymaps(Ui& ui, Env& e) {
    ui.label_wrapped(texts::kQsKeymapIntro(e.l), pt(11.5f), e.p.text_muted, W);
    ui.add_space(8.0f);
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0)
            ui.add_space(6.0f);
        keymap_card(ui, e, i);
    }
}

// [SECTION] Step 2: how to start --------------------------------------------------

void start_icon(const Painter& p, Rect tile, int card, Color glyph, Color red) {
    const Vec2 c = tile.center();
    // Card 0 gets four bars, card 1 a folder outline with a tab line above it, and any other index
    // a ring around a red dot.
    switch (card) {
        case 0: {
            const float xs[4] = {-6.0f, -2.0f, 2.0f, 6.0f};
            const float hs[4] = {4.5f, 8.0f, 6.0f, 3.5f};
            for (int i = 0; i < 4; ++i)
                p.rect_filled(
                    {{c.x + xs[i] - 1.0f, c.y - hs[i]}, {c.x + xs[i] + 1.0f, c.y + hs[i]}}, 0.0f,
                    glyph);
            break;
        }
        case 1: {
            const Rect folder = Rect::from_center_size(c, {15.0f, 11.0f});
            p.rect_stroke(folder, 2.0f, 1.5f, glyph);
            p.line({folder.min.x, folder.min.y - 2.0f}, {folder.min.x + 5.5f, folder.min.y - 2.0f},
                   1.5f, glyph);
            break;
        }
        default:
            p.circle_stroke(c, 6.5f, 1.5f, glyph);
            p.circle_filled(c, 2.5f, red);
            break;
    }
}

void start_card(Ui& ui, Env& e, int card) {
    const Response r =
        ui.allocate({W, 60.0f}, Sense::Click, ui.make_id(fmt::format("start{}", card)));
    e.rects.start_cards[static_cast<std::size_t>(card)] = r.rect;
    // The first card, the demo, is featured: it gets an accent fill and stroke, a white glyph on
    // an accent tile and the tour badge.
    const bool featured = card == 0;
    const Painter p = ui.painter();
    const float x = r.rect.min.x;
    const float y = r.rect.min.y;
    if (featured) {
        // The tint is stronger in the dark theme.
        p.rect_filled(r.rect, 9.0f, e.p.accent.tint(e.p.is_dark ? 42 : 26));
        p.rect_stroke(r.rect, 9.0f, 1.35f, e.p.accent);
    } else {
        p.rect_filled(r.rect, 9.0f, r.hovered ? e.p.hover : e.p.control);
        p.rect_stroke(r.rect, 9.0f, r.hovered ? 1.35f : 1.0f,
                      r.hovered ? e.p.border_strong : e.p.border);
    }
    // A 32 px icon tile, vertically centred and 12 px in from the left.
    const Rect tile = Rect::from_min_size({x + 12.0f, r.rect.center().y - 16.0f}, {32.0f, 32.0f});
    p.rect_filled(tile, 7.0f, featured ? e.p.accent : e.p.groove);
    start_icon(p, tile, card, featured ? Color::white() : e.p.text, e.p.red);
    const std::string_view title = card == 0   ? texts::kQsDemoTitle(e.l)
                                   : card == 1 ? texts::kQsOpenTitle(e.l)
                                               : texts::kQsBlankTitle(e.l);
    const std::string_view text = card == 0   ? texts::kQsDemoText(e.l)
                                  : card == 1 ? texts::kQsOpenText(e.l)
                                              : texts::kQsBlankText(e.l);
    const Rect t = p.text({x + 54.0f, y + 13.0f}, gui::kLeftTop, title, pt(13.0f), e.p.text);
    if (featured)
        badge(p, {x + 60.0f + t.width(), y + 13.5f}, texts::kTourName(e.l), e.p.control,
              e.p.accent);
    // Clipped so the text leaves 28 px free for the arrow at the right.
    p.with_clip({r.rect.min, {r.rect.max.x - 28.0f, r.rect.max.y - 4.0f}})
        .text({x + 54.0f, y + 42.0f}, gui::kLeftCenter, text, pt(10.75f), e.p.text_muted);
    p.text({r.rect.max.x - 14.0f, r.rect.center().y}, gui::kRightCenter, "→", pt(14.0f),
           featured ? e.p.accent : e.p.text_faint);
    if (r.clicked)
        push(e, QuickSetupInput::StartCard, static_cast<std::uint8_t>(card));
}

// The five shortcut pairs, in rows that wrap within the frame.
void shortcut_pairs(Ui& ui, Env& e, float width) {
    const auto pairs = quick_setup_shortcut_pairs(e.choices.keymap, e.l);
    const Painter measure = ui.painter();
    // Greedy wrapping: each pair joins the current row unless the row already has a pair and a 10
    // px gap plus this pair would exceed width. A pair wider than the whole width still gets a row
    // of its own.
    std::vector<std::vector<std::size_t>> rows(1);
    float used = 0.0f;
    for (std::size_t i = 0; i < 5; ++i) {
        // A pair's width is the key chip (its text plus 10 px padding), the 4 px item spacing,
        // then the label.
        const float w = measure.text_size(linux_key_text(pairs[i].first), pt(10.0f)).x + 10.0f +
                        4.0f + measure.text_size(pairs[i].second, pt(10.5f)).x;
        if (!rows.back().empty() && used + 10.0f + w > width) {
            rows.emplace_back();
            used = 0.0f;
        }
        used += (rows.back().empty() ? 0.0f : 10.0f) + w;
        rows.back().push_back(i);
    }
    for (const auto& row_pairs : rows) {
        ui.horizontal(
            [&](Ui& row) {
                row.set_item_spacing({4.0f, 0.0f});
                for (std::size_t n = 0; n < row_pairs.size(); ++n) {
                    // 6 px of space plus the 4 px item spacing gives the 10 px gap that the
                    // wrapping measured with.
                    if (n > 0)
                        row.add_space(6.0f);
                    const auto& [keys, label] = pairs[row_pairs[n]];
                    key_chip(row, e.p, keys);
                    row.label(label, pt(10.5f), e.p.text_muted);
                }
            },
            18.0f);
    }
}

void start_page(Ui& ui, Env& e) {
    ui.label_wrapped(texts::kQsStartIntro(e.l), pt(11.5f), e.p.text_muted, W);
    ui.add_space(10.0f);
    for (int card = 0; card < 3; ++card) {
        start_card(ui, e, card);
        ui.add_space(7.0f);
    }
    gui::FrameStyle follow;
    follow.fill = onboarding_accent_tint(e.p);
    follow.stroke = e.p.accent.tint(90);
    follow.stroke_width = 1.0f;
    follow.rounding = 7.0f;
    follow.inner_margin = {10.0f, 10.0f, 6.0f, 6.0f};
    ui.framed(follow, [&](Ui& f) {
        // check_box edits a local copy and only reports the change; the wizard's flag flips when
        // apply_quick_setup_input handles FollowTourBox.
        bool ticked = e.wizard.follow_tour;
        const Response box =
            check_box(f, e.p, ticked, texts::kQsFollowTour(e.l), pt(11.3f), W - 22.0f);
        e.rects.follow_tour = box.rect;
        if (box.changed)
            push(e, QuickSetupInput::FollowTourBox);
    });
    ui.add_space(6.0f);
    gui::FrameStyle keys;
    keys.fill = e.p.groove;
    keys.stroke = e.p.border;
    keys.stroke_width = 1.0f;
    keys.rounding = 7.0f;
    keys.inner_margin = {10.0f, 10.0f, 6.0f, 6.0f};
    ui.framed(keys, [&](Ui& f) {
        f.set_item_spacing({10.0f, 4.0f});
        // A zero-height rectangle fixes the frame's content width at W - 22, the same width the
        // pairs wrap to.
        f.allocate_rect({W - 22.0f, 0.0f});
        shortcut_pairs(f, e, W - 22.0f);
    });
    ui.add_space(6.0f);
    const std::string_view privacy = texts::kQsPrivacy(e.l);
    const float tw = ui.gui().text_size(privacy, pt(10.0f)).x;
    // A privacy line that fits is centred by hand, and a longer one wraps at W.
    if (tw <= W) {
        ui.horizontal([&](Ui& row) {
            row.add_space((W - tw) / 2.0f);
            row.label(privacy, pt(10.0f), e.p.text_faint);
        });
    } else {
        ui.label_wrapped(privacy, pt(10.0f), e.p.text_faint, W);
    }
}

// [SECTION] The layer -------------------------------------------------------------

void wizard_content(Ui& ui, Env& e) {
    ui.set_item_spacing({6.0f, 0.0f});
    // A zero-height rectangle pins the content width to W, so every page has the same width.
    ui.allocate_rect({W, 0.0f});
    header(ui, e);
    ui.add_space(10.0f);
    step_tabs(ui, e);
    ui.add_space(12.0f);
    // Any step past 1 shows the start page.
    switch (e.wizard.step) {
        case 0:
            language_and_theme(ui, e);
            break;
        case 1:
            keymaps(ui, e);
            break;
        default:
            start_page(ui, e);
            break;
    }
    ui.add_space(12.0f);
    const Rect line = ui.allocate_rect({W, 1.0f});
    ui.painter().line({line.min.x, line.min.y + 0.5f}, {line.max.x, line.min.y + 0.5f}, 1.0f,
                      e.p.border);
    ui.add_space(10.0f);
    button_row(ui, e);
}

}  // namespace

std::array<QuickSetupPair, 5> quick_setup_shortcut_pairs(KeymapPreset keymap, Language l) {
    // The split and export keys depend on the keymap preset; the play, record and undo keys are
    // the same for all presets.
    const PresetKeyNames& keys = preset_key_names(keymap);
    return {{
        {"Space", texts::kQsPairPlay(l)},
        {keys.split, texts::kQsPairSplit(l)},
        {"R", texts::kQsPairRecord(l)},
        {"⌘Z", texts::kQsPairUndo(l)},
        {keys.export_wav24, texts::kQsPairExport(l)},
    }};
}

std::vector<QuickSetupInput> draw_quick_setup(gui::Gui& gui, const QuickSetupModal& wizard,
                                              const QuickSetupChoices& choices,
                                              const ThemePalette& palette) {
    std::vector<QuickSetupInput> inputs;
    // Stored in the gui so the rectangles last past this call for quick_setup_rects.
    QuickSetupRects& rects = gui.store<QuickSetupRects>(kRectsId);
    Env e{wizard, choices, palette, wizard.chosen_language, inputs, rects};
    const Rect screen = gui.screen_rect();
    // The menu row stays usable above the dimmed window.
    const Rect dimmed{{screen.min.x, screen.min.y + kMenuRowHeight}, screen.max};
    // If the screen is no taller than the menu row, nothing is drawn and no inputs are returned.
    if (!dimmed.is_positive())
        return inputs;
    gui.layer("quillet_lang_onboarding_scrim", dimmed, [&](Ui& ui) {
        // Registered first: every click that no part of the wizard takes ends
        // here, so nothing behind the dim layer reacts.
        ui.interact(dimmed, ui.make_id("scrim"), Sense::Click);
        // The dim layer is darker in the dark theme: alpha 112 against 38.
        ui.painter().rect_filled(dimmed, 0.0f, Color::black_alpha(palette.is_dark ? 112 : 38));

        // The window's height from the last frame, 560 until the first draw. It is used to centre
        // the window before the window is laid out.
        float& height = gui.store<float>(kHeightId, 560.0f);
        const float outer_width = W + 36.0f;
        // With a 1000 px tall dimmed area and the 560 px default, the top sits 220 px below the
        // area's top. The clamps keep the window from rising over the menu row or going past the
        // left edge.
        Vec2 top_left{dimmed.center().x - outer_width / 2.0f, dimmed.center().y - height / 2.0f};
        top_left.x = std::max(top_left.x, dimmed.min.x);
        top_left.y = std::max(top_left.y, dimmed.min.y);
        gui::FrameStyle frame;
        frame.fill = palette.is_dark ? palette.surface_alt : palette.surface;
        frame.stroke = palette.border_strong;
        frame.stroke_width = 1.0f;
        frame.rounding = 12.0f;
        frame.inner_margin = {18.0f, 18.0f, 16.0f, 16.0f};
        frame.shadow =
            gui::Shadow{{0.0f, 14.0f}, 36.0f, 0.0f, Color::black_alpha(palette.is_dark ? 145 : 52)};
        // The child area is 4000 px tall so it never limits the window's height.
        ui.child(Rect{top_left, {top_left.x + outer_width, top_left.y + 4000.0f}},
                 gui::Layout::top_down(), [&](Ui& region) {
                     const Rect drawn =
                         region.framed(frame, [&](Ui& content) { wizard_content(content, e); });
                     rects.window = drawn;
                     // When the drawn height differs from the stored one by more than half a
                     // pixel, the new height is stored and a repaint is requested, so the next
                     // frame centres the window on its true height.
                     if (std::abs(drawn.height() - height) > 0.5f) {
                         height = drawn.height();
                         gui.request_repaint();
                     }
                 });
    });
    // Returns the inputs pushed while drawing, in the order the widgets were drawn, for
    // apply_quick_setup_input.
    return inputs;
}

}  // namespace quillet::ui
