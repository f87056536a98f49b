// The cheat sheet's body: preset chips, the preset's description, two columns
// of sections, and the footer.
#include "quillet/ui/shortcuts/shortcut_sheet.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/shortcuts/shortcut_texts.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {
namespace {

using gui::FontId;
using gui::Rect;
using gui::Vec2;

// The four presets in chip order. The chip store and the row table each have four slots, indexed
// by the preset's value cast to size_t.
constexpr KeymapPreset kPresets[] = {KeymapPreset::Quillet, KeymapPreset::Premiere,
                                     KeymapPreset::Logic, KeymapPreset::Audacity};
// A column is never narrower than this, so at 600 available the columns stay at 328 each rather
// than (600 − 12) / 2 = 294, and the pair together is wider than the area.
constexpr float kColumnMinWidth = 328.0f;
constexpr float kColumnGap = 12.0f;
// Upper bound for the rows' scroll area in draw_shortcut_sheet; its lower bound there is 40.
constexpr float kScrollMaxHeight = 438.0f;
// Room kept between a row's action text and its keycap.
constexpr float kActionKeyGap = 8.0f;

// The chips' rectangles of the last frame, in the facade's per-widget store.
constexpr gui::Id kChipRectsId = 0x6b63686d;  // "kchm"
using ChipRects = std::array<std::optional<Rect>, 4>;

float snap_32(float v) {
    return std::round(v * 32.0f) / 32.0f;
}

// Returns the preset of a clicked chip other than the active one.
std::optional<KeymapPreset> keymap_selector(gui::Ui& ui, Language l, const ThemePalette& p,
                                            KeymapPreset active_preset) {
    // Stays empty unless an inactive chip reports a click; if more than one does, the later one in
    // kPresets order wins.
    std::optional<KeymapPreset> chosen;
    ui.horizontal(
        [&](gui::Ui& row) {
            row.label(texts::kKeymapLabel(l), FontId::proportional(11.0f), p.text_muted);
            row.add_space(4.0f);
            for (KeymapPreset preset : kPresets) {
                const bool active = preset == active_preset;
                gui::ButtonLook look;
                look.font = FontId::proportional(11.0f);
                look.rounding = 5.0f;
                look.stroke_width = 1.0f;
                look.text_color = active ? p.accent : p.text;
                look.stroke = active ? p.accent : p.border;
                look.fill = active ? p.accent.tint(26) : p.surface;
                const auto chip =
                    row.button(keymap_display_name(preset), look, keymap_file_text(preset));
                // Each chip writes its rectangle every frame into the per-widget store, so
                // keymap_chip_rect returns the rectangles from the latest frame that drew the
                // selector.
                row.gui().store<ChipRects>(kChipRectsId)[static_cast<std::size_t>(preset)] =
                    chip.rect;
                // A click on the active chip is ignored, so the caller sees no change to apply.
                if (chip.clicked && !active)
                    chosen = preset;
            }
        },
        24.0f);
    return chosen;
}

void keymap_description_label(gui::Ui& ui, KeymapPreset preset, Language l, const ThemePalette& p) {
    gui::FrameStyle frame;
    frame.fill = p.groove;
    frame.stroke = p.border;
    frame.stroke_width = 0.8f;
    frame.rounding = 5.0f;
    frame.inner_margin = {8.0f, 8.0f, 5.0f, 5.0f};
    // The width is taken before the frame is entered, less 16 so that the label fits inside the
    // frame's side margins.
    const float width = ui.available_size().x - 16.0f;
    ui.framed(frame, [&](gui::Ui& inner) {
        const FontId font = FontId::proportional(10.5f);
        const std::string text = linux_key_text(keymap_description(preset, l));
        // One line tall at the text's measured height, and cut to the width with the hover text;
        // the description is never wrapped.
        inner.label_truncated(text, font, p.text_muted,
                              {width, inner.gui().text_size(text, font).y});
    });
}

// One row: the action at the left, cut with an ellipsis where it would meet
// the keycap (the whole text shows on hover); the keycap at the right, never cut.
void cheat_sheet_row(gui::Ui& ui, const SheetRow& row, Language l, const ThemePalette& p,
                     float width) {
    const FontId key_font = FontId::monospace(10.0f);
    const FontId action_font = FontId::proportional(11.0f);
    const std::string keys = linux_key_text(row.keys);
    const std::string action = linux_key_text(sheet_row_action(row, l));
    const Vec2 key_size = ui.gui().text_size(keys, key_font);
    // The keycap pads the keys by 6 on each side and 1 above and below; the key text is drawn 6 in
    // from the keycap's left edge.
    const Vec2 cap_size{key_size.x + 12.0f, key_size.y + 2.0f};
    const float action_height = ui.gui().text_size(action, action_font).y;
    // The row is as tall as the taller of the keycap and the action text, and as wide as the
    // column.
    const Rect r = ui.allocate_rect({width, std::max(cap_size.y, action_height)});

    // The keycap sits flush right and is centred vertically in the row, with each edge snapped to
    // the 1/32 grid.
    const Rect cap{{snap_32(r.max.x - cap_size.x), snap_32(r.center().y - cap_size.y / 2)},
                   {snap_32(r.max.x), snap_32(r.center().y + cap_size.y / 2)}};
    const gui::Painter painter = ui.painter();
    painter.rect_filled(cap, 4.0f, p.groove);
    painter.rect_stroke(cap, 4.0f, 0.8f, p.border_strong);
    painter.text({cap.min.x + 6.0f, cap.center().y}, gui::kLeftCenter, keys, key_font, p.text);

    // The action gets the space from the row's left edge to 8 short of the keycap: a row 328 wide
    // with an 80-wide keycap leaves 240. The value is clamped to 0 when the keycap fills the row.
    const float action_width = std::max(0.0f, cap.min.x - kActionKeyGap - r.min.x);
    // The child area keeps the truncated label inside that slice, so it cannot be drawn under the
    // keycap.
    ui.child(Rect{r.min, {r.min.x + action_width, r.max.y}}, gui::Layout::left_to_right(),
             [&](gui::Ui& left) {
                 left.label_truncated(action, action_font, p.text, {action_width, action_height});
             });
}

void cheat_sheet_section(gui::Ui& ui, std::string_view heading, std::span<const SheetRow> rows,
                         Language l, const ThemePalette& p, float width) {
    ui.label(heading, FontId::proportional(9.5f), p.accent);
    ui.add_space(3.0f);
    for (const SheetRow& row : rows) {
        // Each row is preceded by a 1-point rule. It is drawn half a point down so that the 1-wide
        // stroke fills the allocated line exactly.
        const Rect line = ui.allocate_rect({width, 1.0f});
        ui.painter().line({line.min.x, line.min.y + 0.5f}, {line.max.x, line.min.y + 0.5f}, 1.0f,
                          p.grid);
        ui.add_space(2.0f);
        cheat_sheet_row(ui, row, l, p, width);
    }
    ui.add_space(8.0f);
}

void shortcut_sheet_columns(gui::Ui& ui, KeymapPreset preset, Language l, const ThemePalette& p) {
    // Half of the width left after the gap, so 800 available gives (800 − 12) / 2 = 394.
    const float column = std::max(kColumnMinWidth, (ui.available_size().x - kColumnGap) / 2.0f);
    const Rect area = ui.available_rect();
    // Draws two sections one above the other, starting at first_section, in a child area of one
    // column's width that spans the area's full height.
    auto draw_column = [&](float left, int first_section) {
        const Rect r{{left, area.min.y}, {left + column, area.max.y}};
        ui.child(
            r, gui::Layout::top_down(),
            [&](gui::Ui& col) {
                col.set_item_spacing({0.0f, 2.0f});
                // The left column holds sections 0 and 1 and the right column sections 2 and 3,
                // each heading taken from kSheetHeadings at the same index.
                for (int s = first_section; s < first_section + 2; ++s) {
                    cheat_sheet_section(col, texts::kSheetHeadings[s](l), sheet_rows(preset, s), l,
                                        p, column);
                }
            },
            first_section == 0 ? "left" : "right");
    };
    // The second column starts one column width and one gap to the right of the first.
    draw_column(area.min.x, 0);
    draw_column(area.min.x + column + kColumnGap, 2);
}

void shortcut_sheet_footer(gui::Ui& ui, Language l, const ThemePalette& p, bool& close) {
    ui.horizontal(
        [&](gui::Ui& row) {
            const FontId tip_font = FontId::proportional(10.0f);
            gui::ButtonLook look;
            look.font = FontId::proportional(11.5f);
            const std::string_view label = texts::kSheetClose(l);
            // The close button's width is estimated from its label plus padding on both sides, so
            // the tip can take the rest of the row less a 12-point gap.
            const float button_width =
                row.gui().text_size(label, look.font).x + 2 * row.gui().style().button_padding.x;
            const float tip_width = std::max(0.0f, row.available_size().x - button_width - 12.0f);
            row.label_truncated(texts::kSheetTip(l), tip_font, p.text_faint,
                                {tip_width, row.gui().text_size("Tip", tip_font).y});
            // Right-to-left places the close button flush against the row's right edge.
            row.right_to_left([&](gui::Ui& right) {
                if (right.button(label, look, "close").clicked)
                    close = true;
            });
        },
        24.0f);
}

}  // namespace

// Returns the chip's rectangle from the most recent frame that drew the selector; any preset value
// from 4 up gives nullopt.
std::optional<gui::Rect> keymap_chip_rect(gui::Gui& gui, KeymapPreset preset) {
    const auto i = static_cast<std::size_t>(preset);
    return i < 4 ? gui.store<ChipRects>(kChipRectsId)[i] : std::nullopt;
}

// Returns false and changes nothing when the preset is already active. Otherwise it sets the
// preset, writes the keymap file and shows a status message; true tells the caller the keymap
// changed.
bool choose_sheet_keymap(App& app, KeymapPreset preset) {
    if (preset == app.keymap)
        return false;
    app.keymap = preset;
    write_keymap_file(preset);
    set_status_message(app, keymap_switched_text(app.language, keymap_display_name(preset)), false);
    return true;
}

// Draws the chips, the description, the scrolling columns and the footer in that order. It returns
// a chosen preset and a close request, but applies neither.
SheetAnswer draw_shortcut_sheet(gui::Ui& ui, const SheetView& view) {
    const Language l = view.language;
    const ThemePalette& p = *view.palette;
    SheetAnswer answer;
    answer.chosen = keymap_selector(ui, l, p, view.active);
    // The rest shows the chosen preset, so a chip's rows appear in the same frame.
    const KeymapPreset preset = answer.chosen.value_or(view.active);
    ui.add_space(4.0f);
    keymap_description_label(ui, preset, l, p);
    ui.add_space(8.0f);
    // The footer's row height is 24, plus the 4 of space above it and two item spacings.
    const float footer_height = 24.0f + 4.0f + ui.item_spacing().y * 2;
    // With 600 available and a spacing of 4, the footer needs 36, which leaves 564; the clamp cuts
    // that to 438. A very short window still gets 40 and overflows.
    const float height = std::clamp(ui.available_size().y - footer_height, 40.0f, kScrollMaxHeight);
    ui.scroll_area("shortcut_sheet_rows", {ui.available_size().x, height},
                   [&](gui::Ui& inner) { shortcut_sheet_columns(inner, preset, l, p); });
    ui.add_space(4.0f);
    shortcut_sheet_footer(ui, l, p, answer.close);
    return answer;
}

}  // namespace quillet::ui
