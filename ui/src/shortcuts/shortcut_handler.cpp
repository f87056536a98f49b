// The keyboard shortcuts the frame runs after the menu row's key equivalents.
#include "quillet/ui/shortcuts/shortcut_handler.hpp"

#include <algorithm>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/dialogs/file_dialog.hpp"
#include "quillet/ui/dialogs/update_dialog.hpp"
#include "quillet/ui/menus/menu_keys.hpp"
#include "quillet/ui/menus/menu_walk.hpp"
#include "quillet/ui/shortcuts/shortcut_keys.hpp"

namespace quillet::ui {
namespace {

bool handler_off(const ShortcutState& s) {
    return s.text_focus || s.tour_running || s.quick_setup_open;
}

bool sheet_open(const App& app) {
    return app.pending_modal && std::holds_alternative<ShortcutSheetModal>(*app.pending_modal);
}

}  // namespace

ShortcutState shortcut_state(const App& app, gui::Gui& gui) {
    ShortcutState s;
    s.preset = app.keymap;
    s.text_focus = gui.text_focus();
    s.tour_running = app.tour.has_value();
    s.quick_setup_open =
        app.pending_modal && std::holds_alternative<QuickSetupModal>(*app.pending_modal);
    s.dialog_open = app.pending_modal.has_value() || about_box_open(gui) || file_dialog_open(app);
    return s;
}

ShortcutDecision decide_shortcuts(const ShortcutState& state, std::span<const gui::KeyEvent> events,
                                  std::string_view typed_text) {
    ShortcutDecision d;
    if (handler_off(state))
        return d;
    if (std::any_of(events.begin(), events.end(), is_sheet_toggle) ||
        typed_sheet_toggle(typed_text)) {
        d.toggle_sheet = true;
        return d;
    }
    const bool escape = std::any_of(events.begin(), events.end(), [](const gui::KeyEvent& e) {
        return e.key == gui::Key::Escape;
    });
    if (state.dialog_open) {
        d.close_dialog = escape;
        return d;
    }
    d.clear_selection = escape;
    if (const auto match = first_key_test_match(state.preset, events))
        d.action = match->action;
    return d;
}

bool shortcut_withholds(const ShortcutState& state, const gui::KeyEvent& event) {
    if (handler_off(state))
        return false;
    // The sheet toggle's command test, ⌘ "/", works over dialogs too.
    if (event.key == gui::key_for_char('/') && event.modifiers.ctrl)
        return true;
    if (state.dialog_open)
        return false;
    const auto match = first_key_test_match(state.preset, std::span(&event, 1));
    return match && match->command_test;
}

gui::KeyDisposition take_app_key(App& app, gui::Gui& gui, const gui::KeyEvent& event) {
    const ShortcutState state = shortcut_state(app, gui);
    // The quick setup reads its own keys, and a menu command would drop it
    // without its Finish or Cancel (Ctrl+/ opening the sheet in its place): the
    // menus keep to the pointer while it is open and their items are locked.
    // An open menu still takes the keys.
    if (state.quick_setup_open && !gui.popup_open() && menu_walk(gui).menu < 0)
        return gui::KeyDisposition::Pass;
    if (take_menu_key(gui, event, state.quick_setup_open))
        return gui::KeyDisposition::Taken;
    return shortcut_withholds(state, event) ? gui::KeyDisposition::Withheld
                                            : gui::KeyDisposition::Pass;
}

void toggle_shortcut_sheet(App& app) {
    if (sheet_open(app)) {
        app.pending_modal.reset();
    } else {
        app.pending_modal = ShortcutSheetModal{};
    }
}

void handle_shortcuts(App& app, gui::Gui& gui) {
    const gui::FrameInput& input = gui.input();
    const ShortcutDecision d =
        decide_shortcuts(shortcut_state(app, gui), input.key_events, input.typed_text);
    if (d.toggle_sheet) {
        // The sheet replaces whatever dialog was open, the About box included.
        about_box_open(gui) = false;
        toggle_shortcut_sheet(app);
        gui.request_repaint();
        return;
    }
    if (d.close_dialog) {
        // An open file dialog answers its own Escape.
        if (app.pending_modal && std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal)) {
            // As the update window's own Close: refused while an install runs
            // or an update is required.
            UpdateRequests close;
            close.close = true;
            carry_out_update_requests(app, close);
        } else if (app.pending_modal) {
            app.pending_modal.reset();
        } else {
            about_box_open(gui) = false;
        }
        gui.request_repaint();
        return;
    }
    if (d.clear_selection)
        app.project.selection.reset();
    if (d.action)
        run_shortcut_action(app, gui, *d.action);
}

}  // namespace quillet::ui
