// Key equivalents of the installed menus: how they read in the menus, and how a
// key press finds the item it picks. As in a native menu bar, an enabled item's
// key equivalent is taken before the widgets and the shortcut handler see the
// key, and its modifiers must match exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillet/gui/input.hpp"
#include "quillet/native/menu_bar.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

// The menu's modifier set of the keys held: Ctrl is ⌘ (1), Shift ⇧ (2), Alt ⌥
// (4), Super ⌃ (8).
std::int32_t menu_modifiers_of(const gui::Modifiers& modifiers);
// The key equivalent a key press stands for: its character ("l", "=", "/") or
// the name of a function key ("F11"); empty for other keys.
std::string menu_key_of(gui::Key key);
// A key equivalent in the Linux form the menus show: "Ctrl+Shift+N", "Alt+L",
// "Ctrl+=", "F11"; empty without a key.
std::string menu_key_text(std::string_view key, std::int32_t modifiers);

// The first enabled item or standard item, in menu order, whose key equivalent
// and modifier set are exactly those of the press; null when none is, and for
// a press with AltGr (it types a character).
const native::MenuEntry* menu_entry_for_key(const native::MenuEntry& bar,
                                            const gui::KeyEvent& event);

// Carries out a picked entry: an item queues its id for the next frame; a
// standard item acts on the window (About opens the About box).
void pick_menu_entry(gui::Gui& gui, const native::MenuEntry& entry);

// The menus' part of the key hook of the frame loop: F10 and the keys of an
// open menu of the row walk the menus (`menu_walk.hpp`); any other open pop-up
// takes every key (Escape closes it); and a key equivalent of the installed
// menus picks its item. With `items_locked` no item is picked, by key
// equivalent or by walking. True when the key was taken.
bool take_menu_key(gui::Gui& gui, const gui::KeyEvent& event, bool items_locked = false);

// The About box, opened by the application menu's About item.
void open_about_box(gui::Gui& gui);
// The About box is shown; the box clears it when closed.
bool& about_box_open(gui::Gui& gui);

}  // namespace quillet::ui
