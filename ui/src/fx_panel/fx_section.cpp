/*
 * Builds the collapsible effect-section cards of the fx panel. section_card wraps content in a
 * rounded, full-width frame. section_header lays out an optional on/off switch and a clickable
 * title with a drawn arrow. On the right it shows chips when the section is open, or a clickable
 * summary when it is closed. section_open_after folds those clicks into the open flag. fx_section
 * ties the pieces together: it runs a header callback, stores a reported switch state and marks
 * the page changed, draws the body only while open, and returns the header's rectangle.
 */
#include "quillet/ui/fx_panel/fx_section.hpp"

#include <fmt/format.h>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

void section_card(gui::Ui& ui, const ThemePalette& palette,
                  gui::FunctionRef<void(gui::Ui&)> content) {
    gui::FrameStyle frame;
    frame.fill = palette.control;
    frame.stroke = palette.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 7.0f;
    frame.inner_margin = gui::Margin::same(10.0f);
    ui.framed(frame, [&](gui::Ui& card) {
        // Zero vertical spacing, so the card's rows stack tightly; horizontal spacing is kept.
        card.set_item_spacing({card.item_spacing().x, 0.0f});
        // An empty item across the whole width makes the frame as wide as
        // the region, whatever the content uses.
        card.allocate_rect({card.available_size().x, 0.0f});
        content(card);
    });
}

gui::Response strong_label(gui::Ui& ui, std::string_view text, gui::FontId font, gui::Color colour,
                           bool clickable) {
    const gui::Vec2 size = ui.gui().text_size(text, font);
    // The toolkit has no bold face: the text is drawn twice, a fraction of a
    // point apart, which reads as the emphasised style.
    const gui::Vec2 item{size.x + 0.5f, size.y};
    // A label that is not clickable still gets a hover-only response, using id 0.
    const gui::Response r = clickable ? ui.allocate(item, gui::Sense::Click, ui.next_auto_id())
                                      : ui.interact(ui.allocate_rect(item), 0, gui::Sense::Hover);
    const gui::Painter p = ui.painter();
    p.text(r.rect.min, gui::kLeftTop, text, font, colour);
    p.text({r.rect.min.x + 0.5f, r.rect.min.y}, gui::kLeftTop, text, font, colour);
    return r;
}

gui::Response section_title(gui::Ui& ui, bool open, std::string_view title, gui::FontId font,
                            gui::Color colour) {
    const gui::Vec2 text = ui.gui().text_size(title, font);
    // The arrow is 0.55 of the font size wide, and the gap is one space wide. The extra 0.5 makes
    // room for the text's second, offset draw.
    const float arrow = font.size * 0.55f;
    const float gap = ui.gui().text_size(" ", font).x;
    const gui::Response r =
        ui.allocate({arrow + gap + text.x + 0.5f, text.y}, gui::Sense::Click, ui.next_auto_id());
    const gui::Painter p = ui.painter();
    const float x = r.rect.min.x;
    const float cy = r.rect.center().y;
    const float h = arrow * 0.5f;
    if (open) {
        const gui::Vec2 down[] = {
            {x, cy - h * 0.6f}, {x + arrow, cy - h * 0.6f}, {x + h, cy + h * 0.7f}};
        p.convex_filled(down, colour);
    } else {
        const gui::Vec2 right[] = {
            {x + h * 0.4f, cy - h}, {x + h * 1.7f, cy}, {x + h * 0.4f, cy + h}};
        p.convex_filled(right, colour);
    }
    const gui::Vec2 at{x + arrow + gap, r.rect.min.y};
    p.text(at, gui::kLeftTop, title, font, colour);
    p.text({at.x + 0.5f, at.y}, gui::kLeftTop, title, font, colour);
    return r;
}

KnobColours knob_colours(const ThemePalette& palette, bool on) {
    if (!on)
        return {palette.text_faint, palette.text_faint};
    return {palette.accent, palette.text_muted};
}

bool section_open_after(bool open, const SectionHeaderClicks& clicks) {
    // Order matters. Switching on opens the section, a title click then toggles it, and a summary
    // click forces it open. So a closed section whose switch is turned on and whose title is
    // clicked in the same frame stays closed. Switching off never closes it.
    if (clicks.switched_to == true)
        open = true;
    if (clicks.title_clicked)
        open = !open;
    if (clicks.summary_clicked)
        open = true;
    return open;
}

SectionHeaderClicks section_header(gui::Ui& ui, const ThemePalette& palette,
                                   const SectionHeader& header, bool& open) {
    SectionHeaderClicks clicks;
    ui.horizontal(
        [&](gui::Ui& row) {
            // A header with no switch counts as on, so its title and chips draw in their on
            // colours.
            bool on = header.on.value_or(true);
            if (header.on) {
                if (toggle_switch(row, palette, on, palette.accent).changed)
                    clicks.switched_to = on;
            }
            const gui::Response t =
                section_title(row, open, header.title, gui::FontId::proportional(12.2f),
                              open || on ? palette.text : palette.text_muted);
            t.on_hover_cursor(row.gui(), gui::CursorShape::PointingHand);
            clicks.title_clicked = t.clicked;
            row.right_to_left([&](gui::Ui& right) {
                if (open) {
                    // The chips are laid out right to left, so the first chip sits at the right
                    // edge.
                    for (std::size_t i = 0; i < header.chips.size(); ++i) {
                        const HeaderChip& c = header.chips[i];
                        if (chip(right, palette, c.label, c.selected, on))
                            clicks.chip = static_cast<int>(i);
                    }
                    return;
                }
                const gui::FontId font = gui::FontId::proportional(9.5f);
                const gui::Response s = right.allocate(right.gui().text_size(header.summary, font),
                                                       gui::Sense::Click, right.next_auto_id());
                right.painter().text(s.rect.min, gui::kLeftTop, header.summary, font,
                                     on ? palette.text_muted : palette.text_faint);
                s.on_hover_cursor(right.gui(), gui::CursorShape::PointingHand);
                clicks.summary_clicked = s.clicked;
            });
        },
        22.0f);
    open = section_open_after(open, clicks);
    return clicks;
}

gui::Rect fx_section(gui::Ui& ui, FxPage& page, const bool& open,
                     gui::FunctionRef<std::optional<bool>(gui::Ui&)> header,
                     gui::FunctionRef<void(bool)> store_on, gui::FunctionRef<void(gui::Ui&)> body) {
    gui::Rect header_rect;
    section_card(ui, page.palette, [&](gui::Ui& card) {
        const gui::Rect before = card.available_rect();
        const std::optional<bool> on = header(card);
        // The header rectangle spans the card's full available width, from its top down to where
        // the cursor stands after the header.
        header_rect = {before.min, {before.max.x, card.cursor().y}};
        if (on) {
            store_on(*on);
            page.changed = true;
        }
        // open is a reference read after header runs, so a header that changes the referenced flag
        // shows or hides the body in the same frame.
        if (open)
            body(card);
    });
    ui.add_space(kCardSpacing);
    return header_rect;
}

}  // namespace quillet::ui
