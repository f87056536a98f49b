// The insert chain panel: the rules of a slot's view, then the drawing in the
// order the requests are weighed (the last drawn wins).
#include "quillet/ui/plugins/au_chain.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/base/utf8.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/text_layout.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/plugins/plugin_texts.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// [SECTION] Rules ---------------------------------------------------------------

float au_latency_ms(double latency_secs) {
    // Zero, negative, NaN and infinite latencies all become 0 ms. Any other value is scaled from
    // seconds to milliseconds, so 0.0025 s gives 2.5 ms.
    if (!std::isfinite(latency_secs) || !(latency_secs > 0.0))
        return 0.0f;
    return static_cast<float>(latency_secs * 1000.0);
}

// Latencies under a tenth of a millisecond are not shown. That includes the 0 that au_latency_ms
// returns for a missing or invalid latency, so 0.00005 s (0.05 ms) is hidden and 0.0001 s is
// shown.
bool au_latency_shown(float latency_ms) {
    return latency_ms >= 0.1f;
}

// Without a registry the view stays default-constructed, with no instance and no failure. The
// functions below then treat the slot as loaded but closed.
AuSlotView au_slot_view(const settings::AuPluginSlot& slot, const au::AuRegistry* registry) {
    AuSlotView view;
    if (registry == nullptr)
        return view;
    // The instance map's lock and the failure map's are taken one after the
    // other, never together.
    view.instance = registry->get(slot.id);
    // The failure is looked up whether or not an instance exists. If both are set, the failure
    // wins in the hover text, the detail line, the name colour and the stroke.
    view.failure = registry->failure(slot.id);
    if (view.instance) {
        // Window state, latency and presets are read only from a live instance. The latency is an
        // atomic load, so it is the value at this moment.
        view.window_open = quillet_au_is_window_open(view.instance->handle);
        view.latency_ms = au_latency_ms(view.instance->latency_secs.load());
        view.presets = view.instance->presets;
    }
    return view;
}

namespace {

// Why the plug-in could not be made, in the interface's words; the host's own
// text is in the log.
std::string failure_text(Language language, au::AuLoadFailure reason) {
    // NotInstalled and TimedOut have their own texts. Failed, and any value the switch does not
    // list, fall through to the general not-loaded text, and each text is given the plug-in
    // format's name.
    switch (reason) {
        case au::AuLoadFailure::NotInstalled:
            return texts::kSlotNotInstalled.format(language, native::kPluginFormatName);
        case au::AuLoadFailure::TimedOut:
            return texts::kSlotTimedOut.format(language, native::kPluginFormatName);
        case au::AuLoadFailure::Failed:
            break;
    }
    return texts::kSlotNotLoaded.format(language, native::kPluginFormatName);
}

}  // namespace

// The name and maker are made valid UTF-8 before formatting. A failure takes precedence over
// latency, and the failed form passes the name before the maker while the other two pass the maker
// first.
std::string au_slot_name_hover(Language language, const settings::AuPluginSlot& slot,
                               const AuSlotView& view) {
    const std::string name = base::replace_invalid_utf8(slot.name);
    const std::string maker = base::replace_invalid_utf8(slot.manufacturer_name);
    if (view.failure) {
        return texts::kFailedSlotHover.format(language, name, maker, texts::kSlotError(language),
                                              failure_text(language, view.failure->reason));
    }
    if (au_latency_shown(view.latency_ms))
        return texts::kSlotLatencyHover.format(language, maker, name, view.latency_ms);
    return texts::kSlotNameHover.format(language, maker, name);
}

// The detail line is the failure text alone for a failed slot. Otherwise it is the maker with the
// latency when that is shown, or just the maker.
std::string au_slot_detail(Language language, const settings::AuPluginSlot& slot,
                           const AuSlotView& view) {
    if (view.failure) {
        return failure_text(language, view.failure->reason);
    }
    const std::string maker = base::replace_invalid_utf8(slot.manufacturer_name);
    if (au_latency_shown(view.latency_ms))
        return texts::kSlotLatencyDetail.format(language, maker, view.latency_ms);
    return maker;
}

// The order of precedence is failure (red), then an open editor window (accent), then the plain
// border.
gui::Color au_slot_stroke(const ThemePalette& palette, const AuSlotView& view) {
    if (view.failure)
        return palette.red;
    return view.window_open ? palette.accent : palette.border;
}

// An empty chain, or one with every slot bypassed, gives false. The header then leaves out the
// render chip.
bool au_chain_has_enabled_slot(const std::vector<settings::AuPluginSlot>& chain) {
    return std::any_of(chain.begin(), chain.end(),
                       [](const settings::AuPluginSlot& s) { return s.enabled; });
}

// [SECTION] Drawing -------------------------------------------------------------

namespace {

// The toolkit has no bold face: the text is drawn twice half a point apart.
void bold_text(const gui::Painter& p, gui::Vec2 at, gui::Align2 align, std::string_view text,
               gui::FontId font, gui::Color colour) {
    // The first pass is at the given point, and the second is offset by half a point to the right.
    p.text(at, align, text, font, colour);
    p.text({at.x + 0.5f, at.y}, align, text, font, colour);
}

// Text cut to `size` with an ellipsis, its rectangle answering the pointer.
gui::Response cut_label(gui::Ui& ui, std::string_view text, gui::FontId font, gui::Color colour,
                        gui::Vec2 size, bool bold) {
    // The whole `size` is allocated whatever the text's width, so labels in rows line up. The text
    // is elided to that width and clipped to the rectangle, and the response only senses hover.
    const gui::Rect rect = ui.allocate_rect(size);
    const std::string shown = gui::elide_to_width(ui.gui(), text, font, size.x);
    const gui::Painter p = ui.painter().with_clip(rect);
    const gui::Vec2 at{rect.min.x, rect.center().y};
    if (bold) {
        bold_text(p, at, gui::kLeftCenter, shown, font, colour);
    } else {
        p.text(at, gui::kLeftCenter, shown, font, colour);
    }
    return ui.interact(rect, ui.next_auto_id(), gui::Sense::Hover);
}

// The per-draw state shared by the header and every card. `request` is a single slot, so a later
// control that sets it overwrites an earlier one in the same pass, and `changed` is only ever set
// to true.
struct ChainFrame {
    const AuChainContext& context;
    std::vector<settings::AuPluginSlot>& chain;
    bool& changed;
    std::optional<FxPanelRequest> request;
};

void header(gui::Ui& ui, ChainFrame& f) {
    const ThemePalette& p = f.context.palette;
    const Language l = f.context.language;
    ui.horizontal([&](gui::Ui& row) {
        const gui::FontId title_font = gui::FontId::proportional(12.2f);
        const gui::Vec2 t = row.gui().text_size(f.context.title, title_font);
        // The title's rectangle is half a point wider than the measured text, to hold bold_text's
        // offset second pass.
        const gui::Rect title = row.allocate_rect({t.x + 0.5f, t.y});
        bold_text(row.painter(), title.min, gui::kLeftTop, f.context.title, title_font, p.text);
        if (!f.chain.empty()) {
            // The count label, and its copy in the drawn record, appear only when the chain has
            // slots.
            const std::string count = texts::kSlotCount.format(l, f.chain.size());
            row.label(count, gui::FontId::proportional(10.0f), p.accent);
            if (f.context.drawn != nullptr)
                f.context.drawn->count = count;
        }
        // Right to left: the add button sits at the right edge, and the render chip, when shown,
        // sits to its left.
        row.right_to_left([&](gui::Ui& right) {
            right.set_item_spacing({4.0f, 0.0f});
            gui::ButtonLook add;
            add.font = gui::FontId::proportional(10.5f);
            add.text_color = p.accent;
            // The add button's fill is a lighter tint of the accent in dark themes (36) than in
            // light ones (20).
            add.fill = p.accent.tint(p.is_dark ? 36 : 20);
            add.stroke = p.accent;
            add.stroke_width = 1.0f;
            add.rounding = 4.0f;
            const gui::Response r = right.button(texts::kAddPluginButton(l), add, "au_chain_add");
            if (f.context.drawn != nullptr)
                f.context.drawn->add_button = r.rect;
            if (r.clicked)
                f.request = FxPanelRequest::open_browser(f.context.target);
            // The render chip needs both a target and at least one enabled slot.
            if (f.context.target && au_chain_has_enabled_slot(f.chain)) {
                // The chip's rectangle is rebuilt from the cursor before and after it. If the
                // cursor is at x 300 and a 60-point chip plus the 4-point spacing moves it to 236,
                // the recorded rectangle runs from 240 to 300 across the full row height.
                const gui::Vec2 before = right.cursor();
                if (chip(right, p, texts::kRenderChip(l), false, true))
                    f.request = FxPanelRequest::render_through_plugins(*f.context.target);
                if (f.context.drawn != nullptr) {
                    f.context.drawn->render =
                        gui::Rect{{right.cursor().x + 4.0f, right.max_rect().min.y},
                                  {before.x, right.max_rect().max.y}};
                }
            }
        });
    });
}

// Draws one slot's bordered card: a first row of bypass switch, name and chips, then a second row
// of details and presets. What was drawn is recorded into the context's drawn list in chain order.
void slot_card(gui::Ui& ui, ChainFrame& f, std::size_t index) {
    const ThemePalette& p = f.context.palette;
    const Language l = f.context.language;
    settings::AuPluginSlot& slot = f.chain[index];
    // The view is rebuilt from the registry on every draw, so a load, failure or window change
    // shows on the next frame.
    const AuSlotView view = au_slot_view(slot, f.context.registry);
    const ChainTarget target = f.context.target;
    // The first slot gets no up chip and the last gets no down chip, so a move never points out of
    // the chain.
    const bool first = index == 0;
    const bool last = index + 1 == f.chain.size();
    AuChainDrawn::Slot drawn;
    drawn.stroke = au_slot_stroke(p, view);

    gui::FrameStyle frame;
    frame.fill = p.base;
    frame.stroke = drawn.stroke;
    frame.stroke_width = 1.0f;
    frame.rounding = 5.0f;
    frame.inner_margin = {6.0f, 6.0f, 5.0f, 5.0f};
    drawn.card = ui.framed(frame, [&](gui::Ui& card) {
        // Zero vertical spacing means only the explicit add_space calls separate the rows.
        card.set_item_spacing({card.item_spacing().x, 0.0f});
        // A zero-height, full-width allocation makes the card span the whole available width even
        // when its rows are narrower.
        card.allocate_rect({card.available_size().x, 0.0f});
        // First row: bypass, name, then "UI ↑ ↓ ×" from the right edge.
        card.horizontal(
            [&](gui::Ui& row) {
                // The bypass switch edits the slot directly and raises `changed`. Removals, moves,
                // windows and presets go back to the caller only as a request.
                bool on = slot.enabled;
                const gui::Response bypass = toggle_switch(row, p, on, p.accent);
                drawn.bypass = bypass.rect;
                if (bypass.changed) {
                    slot.enabled = on;
                    f.changed = true;
                }
                // The width is measured after the switch. The name keeps 108 points free for the
                // chips, with 48 points as its minimum, so w = 300 gives 192 and w = 120 gives 48.
                const float w = row.available_size().x;
                // Red for a failed slot wins over everything. Otherwise the name is the plain text
                // colour when enabled and faint when bypassed.
                drawn.name_colour = view.failure ? p.red : slot.enabled ? p.text : p.text_faint;
                const std::string name = base::replace_invalid_utf8(slot.name);
                drawn.name_hover = au_slot_name_hover(l, slot, view);
                const gui::Response label =
                    cut_label(row, name, gui::FontId::proportional(11.5f), drawn.name_colour,
                              {std::max(w - 108.0f, 48.0f), 18.0f}, true);
                drawn.name = label.rect;
                label.on_hover_text(row.gui(), drawn.name_hover);
                // Chips are laid out from the right edge in the order ×, ↓, ↑, UI, so on screen
                // they read "UI ↑ ↓ ×".
                row.right_to_left([&](gui::Ui& chips) {
                    chips.set_item_spacing({3.0f, 0.0f});
                    auto chip_at = [&](std::string_view text, bool selected, bool active,
                                       gui::Rect& where) {
                        const gui::Vec2 before = chips.cursor();
                        const bool clicked = chip(chips, p, text, selected, active);
                        where = gui::Rect{{chips.cursor().x + 3.0f, chips.max_rect().min.y},
                                          {before.x, chips.max_rect().max.y}};
                        return clicked;
                    };
                    if (chip_at(texts::kBrowserClear(l), false, true, drawn.remove))
                        f.request = FxPanelRequest::remove_plugin(target, slot.id);
                    // The last slot draws no down chip, so its `drawn.down` keeps its default
                    // rectangle.
                    if (!last) {
                        gui::Rect r;
                        if (chip_at(texts::kChipDown(l), false, true, r))
                            f.request = FxPanelRequest::move_plugin(target, slot.id, +1);
                        drawn.down = r;
                    }
                    if (!first) {
                        gui::Rect r;
                        if (chip_at(texts::kChipUp(l), false, true, r))
                            f.request = FxPanelRequest::move_plugin(target, slot.id, -1);
                        drawn.up = r;
                    }
                    // A dim "UI" still opens the editor.
                    if (chip_at(texts::kChipUi(l), view.window_open,
                                view.window_open || slot.enabled, drawn.ui_chip))
                        f.request = FxPanelRequest::open_window(target, slot.id);
                });
            },
            18.0f);
        card.add_space(2.0f);
        // Second row: the details, and the presets from the right edge.
        card.horizontal(
            [&](gui::Ui& row) {
                // The detail label leaves 108 points for the presets button only when there are
                // presets, with 40 points as the minimum either way.
                const float w = row.available_size().x;
                const bool has_presets = !view.presets.empty();
                drawn.detail = au_slot_detail(l, slot, view);
                drawn.detail_colour = view.failure ? p.red : p.text_faint;
                cut_label(row, drawn.detail, gui::FontId::proportional(9.5f), drawn.detail_colour,
                          {has_presets ? std::max(w - 108.0f, 40.0f) : std::max(w, 40.0f), 16.0f},
                          false);
                // A slot with no presets ends its second row after the detail line.
                if (!has_presets)
                    return;
                row.right_to_left([&](gui::Ui& right) {
                    gui::ButtonLook look;
                    look.font = gui::FontId::proportional(10.0f);
                    look.text_color = p.text_muted;
                    // The menu id contains the slot id, so each slot's preset menu keeps its own
                    // open state.
                    const gui::Response r = right.menu_button(
                        texts::kPresetMenu(l), look, "au_presets_" + std::to_string(slot.id),
                        [&](gui::Ui& menu) {
                            for (std::size_t i = 0; i < view.presets.size(); ++i) {
                                const au::AuPreset& preset = view.presets[i];
                                gui::ButtonLook item;
                                item.font = gui::FontId::proportional(11.0f);
                                item.frameless = true;
                                const gui::Response entry =
                                    menu.button(preset.name, item, "preset_" + std::to_string(i));
                                drawn.preset_items.emplace_back(preset.name, entry.rect);
                                // A chosen entry sends the preset's own number, not its place in
                                // the list, and closes the menu.
                                if (entry.clicked) {
                                    f.request = FxPanelRequest::select_preset(target, slot.id,
                                                                              preset.number);
                                    menu.close_menu();
                                }
                            }
                        });
                    drawn.presets = r.rect;
                });
            },
            16.0f);
    });
    // The record is pushed after `framed` returns, so its card rectangle is already set.
    if (f.context.drawn != nullptr)
        f.context.drawn->slots.push_back(std::move(drawn));
}

}  // namespace

// Clears the drawn record, draws the header and then either the hint or one card per slot. It
// returns whichever request was set last, and `changed` is raised only by a bypass toggle and
// never cleared here.
std::optional<FxPanelRequest> draw_au_chain(gui::Ui& ui, const AuChainContext& context,
                                            std::vector<settings::AuPluginSlot>& chain,
                                            bool& changed) {
    if (context.drawn != nullptr)
        *context.drawn = AuChainDrawn{};
    ChainFrame f{context, chain, changed, std::nullopt};
    gui::FrameStyle frame;
    frame.fill = context.palette.control;
    frame.stroke = context.palette.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 7.0f;
    frame.inner_margin = gui::Margin::same(10.0f);
    ui.framed(frame, [&](gui::Ui& panel) {
        panel.set_item_spacing({panel.item_spacing().x, 0.0f});
        // The same zero-height, full-width allocation as in the cards, so the panel fills the
        // available width.
        panel.allocate_rect({panel.available_size().x, 0.0f});
        header(panel, f);
        panel.add_space(4.0f);
        // An empty chain shows the wrapped hint instead of cards and marks `hint_shown` in the
        // drawn record.
        if (chain.empty()) {
            panel.label_wrapped(context.hint, gui::FontId::proportional(10.5f),
                                context.palette.text_faint);
            if (context.drawn != nullptr)
                context.drawn->hint_shown = true;
            return;
        }
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // A 4-point gap goes between cards but not above the first one.
            if (i > 0)
                panel.add_space(4.0f);
            slot_card(panel, f, i);
        }
    });
    return f.request;
}

}  // namespace quillet::ui
