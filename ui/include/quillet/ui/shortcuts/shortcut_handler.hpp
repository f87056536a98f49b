// The keyboard shortcut handler, run once per frame after the background
// results and dropped files and before the panels (`handle_shortcuts`,
// declared with the frame's steps in frame.hpp).
//
// The menu row comes first: an enabled item's key equivalent is taken in the
// event loop, and while a menu of the row is open it takes every key, as an
// open native menu does. What is left reaches the handler, which
//  1. does nothing while a text field has the keyboard focus, the quick tour
//     runs or the quick setup is open;
//  2. toggles the cheat sheet (⌘/, "?", ⇧/, a typed "?"), replacing any other
//     dialog, and stops;
//  3. on Escape closes the open dialog and stops, or with no dialog clears the
//     selection and goes on;
//  4. stops while a dialog is open;
//  5. runs the preset's key tests in order: the first that any press of the
//     frame matches gives the frame's one action.
// The handler is the one place where Escape closes a dialog; the About box and
// the in-app file dialog count as open dialogs too.
//
// The toolkit takes a key the moment the event loop hands it over and cannot
// give it back, so a press that a command test will use is judged in the
// event loop already, on the state the previous frame left: it is withheld
// from the toolkit and still reaches the frame's key events.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "quillet/gui/input.hpp"
#include "quillet/gui/window.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/shortcuts/shortcut_action.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// What the handler reads of the application and the toolkit.
struct ShortcutState {
    KeymapPreset preset = KeymapPreset::Quillet;
    bool text_focus = false;
    bool tour_running = false;
    bool quick_setup_open = false;
    // A dialog of the modal layer, the About box or the in-app file dialog.
    bool dialog_open = false;
};
ShortcutState shortcut_state(const App& app, gui::Gui& gui);

// What the frame's keys ask for, in the handler's order.
struct ShortcutDecision {
    bool toggle_sheet = false;
    // Escape over an open dialog.
    bool close_dialog = false;
    // Escape with no dialog open.
    bool clear_selection = false;
    std::optional<ShortcutAction> action;
    friend bool operator==(const ShortcutDecision&, const ShortcutDecision&) = default;
};
ShortcutDecision decide_shortcuts(const ShortcutState& state, std::span<const gui::KeyEvent> events,
                                  std::string_view typed_text);

// A press the handler will use in a command test (under its gates): kept from
// the toolkit, left in the frame's key events.
bool shortcut_withholds(const ShortcutState& state, const gui::KeyEvent& event);

// The event loop's key hook of the application: the menu row first (its key
// equivalents, and every key while one of its menus is open), then the
// shortcuts' command tests. While the quick setup is open its keys are its
// own: the key equivalents wait.
gui::KeyDisposition take_app_key(App& app, gui::Gui& gui, const gui::KeyEvent& event);

// Opens the cheat sheet in place of any other dialog, or closes it when it is
// the one open (menu item, status bar button, keys).
void toggle_shortcut_sheet(App& app);

}  // namespace quillet::ui
