// The top chrome under the menu row: the title row with its drag strip and the
// window title, a separator, and the transport row. The title row's buttons and
// the transport bar are placed in these rows by their own code.
#include <algorithm>

#include "quillet/gui/gui.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/chrome/title_bar.hpp"
#include "quillet/ui/chrome/transport_bar.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/widgets/icons.hpp"

namespace quillet::ui {

// Returns one title row of height kTitleLeftGap-indented from the content's left edge, whose right
// edge is kept at least 10 points past its left. That floor stops the rect from inverting when the
// content is narrower than the gap: with content from 0 to 5 and a gap of 80, the strip runs from
// 80 to 90.
gui::Rect title_strip_rect(gui::Rect content) {
    const float left = content.min.x + kTitleLeftGap;
    const float right = std::max(content.max.x, content.min.x + kTitleLeftGap + 10.0f);
    return {{left, content.min.y}, {right, content.min.y + kTitleRowHeight}};
}

// A dirty project gets the unsaved template. Both templates are always formatted in English with
// the project name, whatever language the rest of the chrome uses.
std::string window_title_text(const core::Project& project) {
    return project.dirty ? texts::kWindowTitleUnsaved.format(Language::English, project.name)
                         : texts::kWindowTitle.format(Language::English, project.name);
}

// Leaves a 14-point inset inside each bound and gives up, returning nothing, when the remaining
// span is narrower than the text plus 8. Otherwise it centres the text on the content centre,
// clamped so the whole text stays inside. Example: bounds 100 and 500 give 114 to 486; a width of
// 100 allows centres from 164 to 436, so a content centre of 250 stays at 250 and one of 140 moves
// to 164.
std::optional<float> title_center_x(float left_bound, float right_bound, float content_center,
                                    float width) {
    const float lo = left_bound + 14.0f;
    const float hi = right_bound - 14.0f;
    if (hi - lo < width + 8.0f)
        return std::nullopt;
    return std::clamp(content_center, lo + width / 2, hi - width / 2);
}

namespace {

// Empty parts of a strip move the window; a double-click maximises or restores.
void window_drag_area(gui::Gui& gui, gui::Ui& ui, gui::Rect rect, std::string_view id) {
    // A double-click is tested first, so a response that reports both a double-click and a drag
    // start toggles the maximised state and starts no drag.
    const auto r = ui.interact(rect, ui.make_id(id), gui::Sense::ClickAndDrag);
    if (r.double_clicked) {
        gui.request(gui::WindowRequest::ToggleMaximize);
    } else if (r.drag_started) {
        gui.request(gui::WindowRequest::StartDrag);
    }
}

// The device quick-switch: a status dot and the drop-down to the device menu,
// in a frame whose outline tells the audio state.
void device_quick_switch(App& app, gui::Ui& right, const ThemePalette& p, Language l,
                         std::optional<Command>& slot) {
    // The error state outranks the open dialog in both the outline and the dot.
    const bool error = app.audio.last_audio_error.has_value();
    const bool dialog_open =
        app.pending_modal && std::holds_alternative<AudioDevicesModal>(*app.pending_modal);
    gui::FrameStyle frame;
    // The outline is red on an audio error, accent while the Audio Devices dialog is the pending
    // modal, and the plain border otherwise; the fill is raised only while that dialog is pending.
    frame.stroke = error ? p.red : dialog_open ? p.accent : p.border;
    frame.stroke_width = 0.8f;
    frame.fill = dialog_open ? p.control : p.surface;
    frame.rounding = 5.0f;
    frame.inner_margin = {5.0f, 5.0f, 0.0f, 0.0f};
    // A restart that failed leaves a stopped engine behind: that plays nothing.
    const bool running = app.audio.engine && app.audio.engine->running();
    // The dot is red on an error, faint when there is no engine or it is stopped, and green only
    // for a running engine without an error.
    const gui::Color dot = error ? p.red : !running ? p.text_faint : p.green;
    // Bundles the device lists and the current output, input and follow-default choices for
    // output_device_menu, which may write a command into slot.
    DeviceMenuState state{l,
                          app.output_devices,
                          app.input_devices,
                          app.audio.output_device_name,
                          app.audio.input_device_name,
                          app.audio.follow_default};
    // The frame is as wide as its content: the dot, the spacing and the
    // drop-down's text with the button's padding, inside 5-point margins.
    const std::string text = device_label(app.audio.output_device_name);
    const gui::FontId font = gui::FontId::proportional(10.8f);
    // The button's width is its measured text plus the style's horizontal button padding on both
    // sides, worked out before anything is laid out so the frame can be allocated at its final
    // size.
    const float button_w =
        right.gui().text_size(text, font).x + 2.0f * right.gui().style().button_padding.x;
    // The drop-down mark is painted (a chevron), not a glyph of the font.
    constexpr float kChevron = 9.0f;
    // Sums the 5-point left margin, the 7-point dot cell, the 4-point spacing, the button, the
    // 9-point chevron and the 5-point right margin. For example, text 60 wide with 4-point padding
    // gives a 68-point button and a 98-point box.
    const gui::Rect box =
        right.allocate_rect({5.0f + 7.0f + 4.0f + button_w + kChevron + 5.0f, kTitleButtonHeight});
    // The frame is painted before the child row is filled, so the dot, the button and the chevron
    // are drawn on top of it.
    right.painter().rect_filled(box, frame.rounding, frame.fill);
    right.painter().rect_stroke(box, frame.rounding, frame.stroke_width, frame.stroke);
    right.child(box, gui::Layout::left_to_right(), [&](gui::Ui& row) {
        row.set_item_spacing({4.0f, 2.0f});
        // Written as 5 minus the 4-point item spacing set just above, to make up the 5-point left
        // margin.
        row.add_space(5.0f - 4.0f);
        const gui::Rect cell = row.allocate_rect({7.0f, 20.0f});
        row.painter().circle_filled(cell.center(), 3.0f, dot);
        gui::ButtonLook look;
        look.font = font;
        look.text_color = p.text;
        look.frameless = true;
        const gui::Response r = row.menu_button(text, look, "device_switch", [&](gui::Ui& menu) {
            output_device_menu(menu, p, state, slot);
        });
        r.on_hover_text(row.gui(),
                        linux_key_text(texts::kDeviceSwitchHover.format(l, kAudioSystemName)));
        // The chevron's rect starts 2 points inside the frameless button's right edge, extends
        // about kChevron to the right and is 8 points tall, centred on the frame.
        const gui::Rect mark{{r.rect.max.x - 2.0f, box.center().y - 4.0f},
                             {r.rect.max.x - 3.0f + kChevron, box.center().y + 4.0f}};
        paint_icon(row.painter(), IconKind::ChevronDown, mark, p.text);
    });
}

// The right-hand row, from the right edge leftwards.
void title_right_buttons(App& app, gui::Ui& right, const ThemePalette& p, Language l,
                         std::optional<Command>& slot) {
    // The row runs right to left, so the first item added sits at the far right. The order is the
    // inspector toggle, the theme toggle, the device switch, the plug-in button and, when shown,
    // the update button at the left end.
    right.add_space(4.0f);
    // A click only stores a Command in slot. A later click handled in the same call would
    // overwrite it, so at most one command leaves this row.
    if (icon_button(right, p, IconKind::Inspector, app.inspector_shown, std::nullopt,
                    linux_key_text(texts::kInspectorHover(l)), 26.0f, kTitleButtonHeight)
            .clicked) {
        slot = Command{CommandKind::ToggleInspector, 0};
    }
    // The icon shows the theme a click switches to: a sun in dark mode, a moon in light mode.
    const bool dark = app.theme == Theme::Dark;
    if (icon_button(right, p, dark ? IconKind::Sun : IconKind::Moon, false, std::nullopt,
                    dark ? texts::kLightModeHover(l) : texts::kDarkModeHover(l), 26.0f,
                    kTitleButtonHeight)
            .clicked) {
        slot = Command{CommandKind::ToggleDarkMode, 0};
    }
    right.add_space(2.0f);
    device_quick_switch(app, right, p, l, slot);
    right.add_space(2.0f);
    // While the plug-in browser is the pending modal, the button is filled with the accent colour
    // and has white text; otherwise it has a light accent tint and accent text.
    const bool browser_open =
        app.pending_modal && std::holds_alternative<AudioUnitsModal>(*app.pending_modal);
    gui::ButtonLook au;
    au.font = gui::FontId::proportional(10.5f);
    au.size = gui::Vec2{46.0f, kTitleButtonHeight};
    au.stroke = p.accent;
    au.stroke_width = 0.9f;
    au.rounding = 5.0f;
    au.fill = browser_open ? p.accent : p.accent.tint(22);
    au.text_color = browser_open ? gui::Color::white() : p.accent;
    const gui::Response add = right.button(
        texts::kAddPluginsButton.format(l, native::kPluginFormatName), au, "audio_units");
    add.on_hover_text(right.gui(),
                      linux_key_text(texts::kAudioUnitsHover.format(l, native::kPluginFormatName)));
    if (add.clicked)
        slot = Command{CommandKind::OpenAudioUnits, 0};
    // Shown only when an update result exists and reports an update; its label carries the latest
    // version, and a click queues CheckForUpdates.
    if (app.update_result && app.update_result->update_available) {
        right.add_space(4.0f);
        gui::ButtonLook up;
        up.font = gui::FontId::proportional(9.8f);
        up.size = gui::Vec2{68.0f, kTitleButtonHeight};
        up.fill = p.green;
        up.text_color = gui::Color::white();
        up.stroke_width = 0.0f;
        up.rounding = 5.0f;
        const gui::Response r = right.button(
            texts::kUpdateButton.format(l, app.update_result->latest_version), up, "update");
        r.on_hover_text(right.gui(), texts::kUpdateHover(l));
        if (r.clicked)
            slot = Command{CommandKind::CheckForUpdates, 0};
    }
}

}  // namespace

void show_top_chrome(App& app, gui::Gui& gui, gui::Ui& ui, const ThemePalette& palette,
                     Language language) {
    // The whole area available to the chrome; the title strip, the separator and the transport row
    // are all measured from it.
    const gui::Rect content = ui.max_rect();
    const gui::Rect strip = title_strip_rect(content);
    // The drag area covers the whole strip, and the title row's buttons are then placed over parts
    // of it.
    window_drag_area(gui, ui, strip, "macos_titlebar_drag");
    // Start at the strip's edges and are narrowed by the buttons on each side so the title can't
    // overlap them.
    float left_bound = strip.min.x;
    float right_bound = strip.max.x;

    // The title row; its buttons narrow the title bounds. A click stores its
    // command here, to run once the title is drawn.
    std::optional<Command> pending;
    ui.horizontal(
        [&](gui::Ui& row) {
            row.add_space(kTitleLeftGap);
            row.set_item_spacing({4.0f, row.item_spacing().y});
            // Pairs each history icon with whether its stack has any entries, so Undo is disabled
            // on an empty undo stack and Redo on an empty redo stack.
            const std::pair<IconKind, bool> history[] = {
                {IconKind::Undo, !app.project.undo_stack.empty()},
                {IconKind::Redo, !app.project.redo_stack.empty()},
            };
            for (const auto& [kind, enabled] : history) {
                const bool undo = kind == IconKind::Undo;
                // The nested scope keeps set_enabled to this one button, so disabling Undo leaves
                // Redo and the right-hand buttons untouched.
                row.horizontal([&](gui::Ui& scope) {
                    scope.set_enabled(enabled);
                    const gui::Response r =
                        icon_button(scope, palette, kind, false, std::nullopt,
                                    linux_key_text(undo ? texts::kUndoHover(language)
                                                        : texts::kRedoHover(language)),
                                    24.0f, kTitleButtonHeight);
                    // Checks enabled again, so a response from a disabled button can never queue a
                    // command.
                    if (r.clicked && enabled)
                        pending = Command{undo ? CommandKind::Undo : CommandKind::Redo, 0};
                });
            }
            // After the history buttons, the cursor's x is their right edge, which becomes the
            // title's left limit.
            left_bound = std::max(left_bound, row.cursor().x);
            row.right_to_left([&](gui::Ui& right) {
                title_right_buttons(app, right, palette, language, pending);
                // After the right-to-left row, the cursor's x is the left edge of its leftmost
                // button, which becomes the title's right limit.
                right_bound = std::min(right_bound, right.cursor().x);
            });
        },
        kTitleButtonHeight);

    // The title is worked out before the pending command runs, so this frame shows the project's
    // dirty state and name as they were before that command.
    const std::string title = window_title_text(app.project);
    const gui::FontId title_font = gui::FontId::proportional(11.5f);
    const gui::Vec2 size = gui.text_size(title, title_font);
    if (auto cx = title_center_x(left_bound, right_bound, content.center().x, size.x)) {
        // The text is top-aligned and offset by half its height, so its middle sits 12.5 points
        // below the strip's top.
        ui.painter().text({*cx, strip.min.y + 13.0f - size.y / 2 - 0.5f},
                          {gui::HAlign::Center, gui::VAlign::Top}, title, title_font,
                          palette.text_faint);
    }

    // The one path of every command, Undo and Redo included (which end an
    // active drag first).
    if (pending)
        run_command(app, gui, *pending);

    // The separator is drawn 4 points below the title row and runs 6 points past the content on
    // both sides. The half-point offset centres the 1-point line on the row.
    ui.add_space(4.0f);
    const float y = ui.cursor().y;
    ui.painter().line({content.min.x - 6.0f, y + 0.5f}, {content.max.x + 6.0f, y + 0.5f}, 1.0f,
                      palette.border);
    ui.add_space(5.0f);

    // The transport row spans the full content width and is registered as a drag area before the
    // tool bar fills it. Its top and right edge are passed on so the bar can place its tour
    // highlight rects.
    const gui::Rect transport{{content.min.x, ui.cursor().y},
                              {content.max.x, ui.cursor().y + kTransportRowHeight}};
    window_drag_area(gui, ui, transport, "macos_transport_bg_drag");
    ui.horizontal(
        [&](gui::Ui& row) {
            transport_tool_bar(app, row, palette, language, transport.min.y, transport.max.x);
        },
        kTransportRowHeight);
}

}  // namespace quillet::ui
