// The quick tour: starting and ending it, and its overlay drawn each frame
// after the panels and the dialogs.
//
// Index:
//   [SECTION] Start and end
//   [SECTION] The card's parts: header, shortcut list, footer
//   [SECTION] The overlay
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/dialogs/quick_setup_texts.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/tour/quick_tour.hpp"
#include "quillet/ui/tour/tour_texts.hpp"
#include "quillet/ui/widgets/onboarding_widgets.hpp"

namespace quillet::ui {

// [SECTION] Start and end ---------------------------------------------------------

void start_quick_tour(App& app) {
    // No dialog over the tour, and the demo when the project holds no audio.
    prepare_quick_tour(app);
    // Assigning a state marks the tour as running; draw_quick_tour does nothing while app.tour is
    // empty.
    app.tour = TourState{};
}

// Every way the tour ends in draw_quick_tour comes here, so finishing and dismissing are recorded
// the same way. That covers the × button, the End button, a scrim click, Finished on the last step
// and an end from tour_keys.
void end_quick_tour(App& app) {
    app.tour.reset();
    write_tour_seen_file();
}

// Returns the rectangles draw_quick_tour records during drawing, so they describe the last frame
// drawn. A field is updated only when its part is drawn, except back, which the footer clears
// every frame.
const TourCardRects& tour_card_rects(gui::Gui& gui) {
    return gui.store<TourCardRects>(0x74637274);  // "tcrt", as below
}

namespace {

using gui::Color;
using gui::FontId;
using gui::Painter;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::Ui;
using gui::Vec2;

// Card parts set this during layout. draw_quick_tour acts on it only after the layer is drawn, and
// treats Finished and Closed alike.
enum class EndRequest : std::uint8_t { None = 0, Finished = 1, Closed = 2 };

FontId pt(float size) {
    return FontId::proportional(size);
}

// Must be the same id tour_card_rects reads from the store.
constexpr gui::Id kCardRectsId = 0x74637274;  // "tcrt"

// Holds references to draw_quick_tour's locals. The card parts change step and end through it, and
// the caller compares them after the layer, so a CardEnv must not outlive that call.
struct CardEnv {
    const ThemePalette& p;
    Language l;
    std::uint64_t& step;
    EndRequest& end;
    TourCardRects& rects;
};

// [SECTION] The card's parts: header, shortcut list, footer -----------------------

void tour_card_header(Ui& ui, CardEnv& e) {
    ui.horizontal(
        [&](Ui& row) {
            // Spacing is zeroed so that the gaps in this row come only from add_space.
            row.set_item_spacing({0.0f, 0.0f});
            gui::FrameStyle chip;
            chip.fill = e.p.accent.tint(e.p.is_dark ? 34 : 20);
            chip.rounding = 99.0f;
            chip.inner_margin = {8.0f, 8.0f, 2.0f, 2.0f};
            row.framed(chip, [&](Ui& c) {
                // The chip text is formatted with the 1-based step number and kTourSteps.
                c.label(texts::kTourChip.format(e.l, texts::kTourName(e.l), e.step + 1, kTourSteps),
                        pt(10.0f), e.p.accent);
            });
            row.add_space(6.0f);
            // One dot per step; the current dot is 15 px wide against 6 for the others.
            for (std::uint64_t i = 0; i < kTourSteps; ++i) {
                if (i > 0)
                    row.add_space(4.0f);
                const bool current = i == e.step;
                const Response r = row.allocate({current ? 15.0f : 6.0f, 12.0f}, Sense::Click,
                                                row.make_id(fmt::format("dot{}", i)));
                // In order of priority: the current step in accent, earlier steps in green, a
                // hovered later dot muted, and the rest in border colour.
                const Color fill = current      ? e.p.accent
                                   : i < e.step ? e.p.green
                                   : r.hovered  ? e.p.text_muted
                                                : e.p.border_strong;
                row.painter().rect_filled(
                    Rect::from_center_size(r.rect.center(), {r.rect.width(), 6.0f}), 3.0f, fill);
                // A click jumps straight to that step. This frame's colours were already chosen
                // from the step before the click.
                if (r.clicked)
                    e.step = i;
            }
            // Laid out from the right edge so the close button sits at the far end of the row.
            row.right_to_left([&](Ui& right) {
                const Response close =
                    right.allocate({20.0f, 20.0f}, Sense::Click, right.make_id("close"));
                if (close.hovered)
                    right.painter().rect_filled(close.rect, 5.0f, e.p.hover);
                right.painter().text(close.rect.center(), gui::kCenterCenter, "×", pt(14.0f),
                                     e.p.text_muted);
                // Stored every frame so callers of tour_card_rects see where the button is now.
                e.rects.close = close.rect;
                if (close.clicked)
                    e.end = EndRequest::Closed;
            });
        },
        20.0f);
}

// The pairs in rows that wrap: each a key chip and its label in a small frame.
void tour_shortcut_list(Ui& ui, CardEnv& e, const std::vector<TourPair>& pairs, float width) {
    // This painter is used only to measure text before any row is laid out.
    const Painter measure = ui.painter();
    // The estimate adds the key text and the label widths, 10 more beside the key text, 5 for the
    // gap between chip and label, and 12 for the frame's left and right margins.
    auto pair_width = [&](const TourPair& pair) {
        return measure.text_size(linux_key_text(pair.keys), pt(10.0f)).x + 10.0f + 5.0f +
               measure.text_size(pair.label, pt(10.5f)).x + 12.0f;
    };
    // Rows fill greedily. A pair that would pass width after a 6 px gap starts a new row, but
    // never on an empty row, so a pair wider than width gets a row to itself. With width 300 and
    // pairs of 120, 120 and 80, the third would make 332 and wraps.
    std::vector<std::vector<const TourPair*>> rows(1);
    float used = 0.0f;
    for (const TourPair& pair : pairs) {
        const float w = pair_width(pair);
        if (!rows.back().empty() && used + 6.0f + w > width) {
            rows.emplace_back();
            used = 0.0f;
        }
        used += (rows.back().empty() ? 0.0f : 6.0f) + w;
        // Pointers into pairs stay valid because pairs is not changed during the call.
        rows.back().push_back(&pair);
    }
    gui::FrameStyle frame;
    frame.fill = e.p.surface;
    frame.stroke = e.p.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 6.0f;
    frame.inner_margin = {6.0f, 6.0f, 3.0f, 3.0f};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            ui.add_space(5.0f);
        ui.horizontal(
            [&](Ui& row) {
                // This 6 px gap must match the 6 used in the wrap estimate above, or rows can
                // exceed width.
                row.set_item_spacing({6.0f, 0.0f});
                for (const TourPair* pair : rows[r]) {
                    row.framed(frame, [&](Ui& f) {
                        f.horizontal(
                            [&](Ui& inside) {
                                inside.set_item_spacing({5.0f, 0.0f});
                                key_chip(inside, e.p, pair->keys);
                                inside.label(pair->label, pt(10.5f), e.p.text_muted);
                            },
                            16.0f);
                    });
                }
            },
            22.0f);
    }
}

void tour_card_footer(Ui& ui, CardEnv& e) {
    ui.horizontal(
        [&](Ui& row) {
            row.set_item_spacing({6.0f, 0.0f});
            gui::ButtonLook end;
            end.font = pt(11.5f);
            end.text_color = e.p.text_muted;
            end.rounding = 5.0f;
            end.frameless = true;
            // End tour requests Closed, the same as the × button.
            const Response end_tour = row.button(texts::kTourEnd(e.l), end, "end_tour");
            e.rects.end = end_tour.rect;
            if (end_tour.clicked)
                e.end = EndRequest::Closed;
            row.right_to_left([&](Ui& right) {
                right.set_item_spacing({6.0f, 0.0f});
                // On the last step the primary button finishes the tour instead of advancing.
                const bool last = e.step + 1 >= kTourSteps;
                const Response primary = accent_button(
                    right, e.p, last ? texts::kTourStartEditing(e.l) : texts::kTourNext(e.l),
                    {92.0f, 26.0f}, pt(12.0f), "next");
                e.rects.next = primary.rect;
                // Cleared each frame and set again only when Back is drawn, so no stale rectangle
                // remains on the first step.
                e.rects.back = Rect{};
                if (primary.clicked) {
                    if (last) {
                        e.end = EndRequest::Finished;
                    } else {
                        ++e.step;
                    }
                }
                // Tested after a Next click may have raised step, so Back can appear on the very
                // frame that leaves the first step. Added after the primary button in a
                // right-to-left row, it lands to the primary button's left.
                if (e.step > 0) {
                    const Response back =
                        framed_button(right, texts::kQsBack(e.l), {68.0f, 26.0f}, pt(11.5f),
                                      e.p.text, e.p.control, e.p.border_strong, 6.0f, "back");
                    e.rects.back = back.rect;
                    if (back.clicked)
                        --e.step;
                }
            });
        },
        26.0f);
}

// A band of the card across its whole width.
Rect band(Ui& ui, Color fill, gui::Margin margin, gui::Corners corners, float rounding, float width,
          gui::FunctionRef<void(Ui&)> add) {
    gui::FrameStyle f;
    f.fill = fill;
    f.rounding = rounding;
    f.corners = corners;
    f.inner_margin = margin;
    return ui.framed(f, [&](Ui& inner) {
        inner.set_item_spacing({6.0f, 0.0f});
        // This zero-height allocation forces the band to the full card width minus its own
        // margins, whatever add then puts in it.
        inner.allocate_rect({width - margin.left - margin.right, 0.0f});
        add(inner);
    });
}

void card_line(Ui& ui, float width, Color color) {
    // The line runs half a pixel below the top of its 1 px slot, so the 1 px stroke is centred in
    // that slot.
    const Rect r = ui.allocate_rect({width, 1.0f});
    ui.painter().line({r.min.x, r.min.y + 0.5f}, {r.max.x, r.min.y + 0.5f}, 1.0f, color);
}

void paint_arrow(const Painter& p, const ThemePalette& palette, Rect card, ArrowEdge edge,
                 float at) {
    Vec2 base_a;
    Vec2 base_b;
    Vec2 tip;
    Color fill = palette.control;
    switch (edge) {
        case ArrowEdge::Top: {
            // The arrow's position is clamped 20 px in from the card's ends, or 24 px on the side
            // edges. The max keeps the upper bound no lower than the lower one on a small card, as
            // std::clamp requires.
            const float x = std::clamp(at, card.min.x + 20.0f,
                                       std::max(card.min.x + 20.0f, card.max.x - 20.0f));
            // The base sits 1 px inside the card to cover its border, and the tip stands 7 px
            // outside it.
            base_a = {x - 7.0f, card.min.y + 1.0f};
            base_b = {x + 7.0f, card.min.y + 1.0f};
            tip = {x, card.min.y - 7.0f};
            // Each fill matches what the arrow touches: surface for the header band, surface_alt
            // for the hint band, and the card's control fill on the sides.
            fill = palette.surface;
            break;
        }
        case ArrowEdge::Bottom: {
            const float x = std::clamp(at, card.min.x + 20.0f,
                                       std::max(card.min.x + 20.0f, card.max.x - 20.0f));
            base_a = {x - 7.0f, card.max.y - 1.0f};
            base_b = {x + 7.0f, card.max.y - 1.0f};
            tip = {x, card.max.y + 7.0f};
            fill = palette.surface_alt;
            break;
        }
        case ArrowEdge::Left: {
            const float y = std::clamp(at, card.min.y + 24.0f,
                                       std::max(card.min.y + 24.0f, card.max.y - 24.0f));
            base_a = {card.min.x + 1.0f, y - 7.0f};
            base_b = {card.min.x + 1.0f, y + 7.0f};
            tip = {card.min.x - 7.0f, y};
            break;
        }
        case ArrowEdge::Right: {
            const float y = std::clamp(at, card.min.y + 24.0f,
                                       std::max(card.min.y + 24.0f, card.max.y - 24.0f));
            base_a = {card.max.x - 1.0f, y - 7.0f};
            base_b = {card.max.x - 1.0f, y + 7.0f};
            tip = {card.max.x + 7.0f, y};
            break;
        }
    }
    const Vec2 triangle[] = {base_a, tip, base_b};
    p.convex_filled(triangle, fill);
    // The outline is left open, so the base edge where the arrow joins the card is not stroked.
    p.polyline(triangle, 1.0f, palette.border_strong, false);
}

// The tour's card as placed; returns the rectangle it was drawn in.
Rect tour_card(Ui& ui, CardEnv& e, const TourStepText& text, const TourCardPlacement& at) {
    const float w = at.width;
    Rect drawn;
    // The child region is 4000 px tall so height never limits the card; the card takes the height
    // of its content.
    ui.child(
        Rect{at.top_left, {at.top_left.x + w, at.top_left.y + 4000.0f}}, gui::Layout::top_down(),
        [&](Ui& region) {
            gui::FrameStyle card;
            card.fill = e.p.control;
            card.stroke = e.p.border_strong;
            card.stroke_width = 1.0f;
            card.rounding = 11.0f;
            card.shadow =
                gui::Shadow{{0.0f, 14.0f}, 36.0f, 0.0f, Color::black_alpha(e.p.is_dark ? 155 : 62)};
            drawn = region.framed(card, [&](Ui& c) {
                c.set_item_spacing({0.0f, 0.0f});
                band(c, e.p.surface, {13.0f, 10.0f, 9.0f, 9.0f}, gui::Corners::Top, 10.0f, w,
                     [&](Ui& b) { tour_card_header(b, e); });
                card_line(c, w, e.p.border);
                band(c, e.p.control, {14.0f, 14.0f, 12.0f, 12.0f}, gui::Corners::All, 0.0f, w,
                     [&](Ui& b) {
                         b.set_item_spacing({6.0f, 6.0f});
                         // Text wraps at w − 28, which is the body band's 14 px left and right
                         // margins.
                         b.label_wrapped(text.title, pt(13.5f), e.p.text, w - 28.0f);
                         b.label_wrapped(linux_key_text(text.body), pt(11.6f), e.p.text_muted,
                                         w - 28.0f);
                         if (!text.pairs.empty()) {
                             b.add_space(2.0f);
                             tour_shortcut_list(b, e, text.pairs, w - 28.0f);
                         }
                     });
                card_line(c, w, e.p.border);
                band(c, e.p.surface, {12.0f, 12.0f, 8.0f, 8.0f}, gui::Corners::All, 0.0f, w,
                     [&](Ui& b) { tour_card_footer(b, e); });
                band(c, e.p.surface_alt, {12.0f, 12.0f, 4.0f, 4.0f}, gui::Corners::Bottom, 10.0f, w,
                     [&](Ui& b) {
                         b.horizontal(
                             [&](Ui& row) {
                                 const std::string_view hint = texts::kTourHint(e.l);
                                 const float tw = row.gui().text_size(hint, pt(9.5f)).x;
                                 // The hint is centred by hand. Space is added equal to half the
                                 // width left after the 12 px margins on each side and the text,
                                 // or zero when the text is wider.
                                 row.add_space(std::max(0.0f, (w - 24.0f - tw) / 2.0f));
                                 row.label(hint, pt(9.5f), e.p.text_faint);
                             },
                             14.0f);
                     });
            });
        },
        "quillet_quick_tour_card");
    return drawn;
}

}  // namespace

// [SECTION] The overlay -----------------------------------------------------------

void draw_quick_tour(App& app, gui::Gui& gui) {
    if (!app.tour)
        return;
    // The state is copied and changed locally. It is written back only when the tour stays open;
    // an ending resets app.tour instead.
    TourState tour = *app.tour;
    // The inspector's area exists only while it is shown.
    if (tour.step == 4 && !app.inspector_shown)
        app.inspector_shown = true;
    // A tour's first frame has no highlight yet; its keys belong to what
    // started it (the Enter that finished the quick setup).
    const TourKeys keys = tour.last_highlight ? tour_keys(tour.step, gui.input().key_events)
                                              : TourKeys{tour.step, false};
    // An end from the keys closes the tour before anything is drawn this frame.
    if (keys.end) {
        end_quick_tour(app);
        gui.request_repaint();
        return;
    }
    // Key navigation is applied first; clicks on the card can change the step again below.
    tour.step = keys.step;

    const ThemePalette& p = app.palette;
    const Rect screen = tour_screen(gui.screen_rect(), kMenuRowHeight);
    // With no usable screen area, the state is kept and nothing is drawn.
    if (!screen.is_positive()) {
        app.tour = tour;
        return;
    }
    const Rect target = tour_target(tour.step, app.tour_highlight_rects, screen);
    // The highlight glides from last frame's rectangle towards the target, and repaints are
    // requested while it is still moving.
    const TourGlide glide = glide_highlight(tour.last_highlight, target, gui.input().frame_seconds);
    tour.last_highlight = glide.highlight;
    if (glide.moving)
        gui.request_repaint();
    const Rect h = glide.highlight;

    EndRequest end = EndRequest::None;
    std::uint64_t step = tour.step;
    // The rectangles live in gui's store, so they persist across frames for tour_card_rects.
    TourCardRects& rects = gui.store<TourCardRects>(kCardRectsId);
    CardEnv env{p, app.language, step, end, rects};
    const TourStepText text = tour_step_text(tour.step, app.language, app.keymap);
    const TourCardPlacement at = place_tour_card(tour.step, target, screen);

    // The scrim layer covers the whole tour screen and catches clicks anywhere on it.
    gui.layer("quillet_quick_tour_scrim", screen, [&](Ui& ui) {
        const Response scrim = ui.interact(screen, ui.make_id("scrim"), Sense::Click);
        const Painter painter = ui.painter();
        const Color dim = Color::black_alpha(p.is_dark ? 172 : 138);
        // Four rectangles dim everything around h and leave the highlight itself undimmed: one
        // above, one below, and one on each side within its rows.
        painter.rect_filled({screen.min, {screen.max.x, h.min.y}}, 0.0f, dim);
        painter.rect_filled({{screen.min.x, h.max.y}, screen.max}, 0.0f, dim);
        painter.rect_filled({{screen.min.x, h.min.y}, {h.min.x, h.max.y}}, 0.0f, dim);
        painter.rect_filled({{h.max.x, h.min.y}, {screen.max.x, h.max.y}}, 0.0f, dim);
        // A wider, fainter ring 3.5 px out is drawn first, then a sharp accent outline on h
        // itself.
        painter.rect_stroke(h.expand(3.5f), 10.0f, 4.0f, p.accent.tint(p.is_dark ? 66 : 54));
        painter.rect_stroke(h, 8.0f, 2.0f, p.accent);

        Rect card;
        // The card is drawn only when placement gives it a width of at least 1 px.
        if (at.width >= 1.0f) {
            card = tour_card(ui, env, text, at);
            rects.card = card;
            paint_arrow(ui.painter(), p, card, at.edge, at.arrow);
        }
        // A click anywhere on the dimmed area ends the tour; one inside the
        // card is the card's.
        const auto pointer = gui.input().pointer;
        if (scrim.clicked && !(pointer && card.contains(*pointer)))
            end = EndRequest::Closed;
    });

    // Ending is handled after the layer, so the card's drawing for this frame is not cut short.
    if (end != EndRequest::None) {
        end_quick_tour(app);
        gui.request_repaint();
        return;
    }
    // A step changed from the card is kept, and a repaint is requested so the new step's text and
    // target appear on the next frame.
    if (step != tour.step) {
        tour.step = step;
        gui.request_repaint();
    }
    app.tour = tour;
}

}  // namespace quillet::ui
