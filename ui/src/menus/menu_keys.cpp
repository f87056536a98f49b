/*
 * Matches key presses against the installed menu bar's key equivalents, formats those equivalents
 * for display, and runs a picked entry. `take_menu_key` decides who gets a key: first the
 * keyboard's walk through the row's menus, then any open pop-up, and only then the key equivalents
 * of enabled items. A true result means the key was used up. The About box's flag lives in the
 * gui's per-widget store: `open_about_box` sets it, and the reference that `about_box_open`
 * returns reads and clears it.
 */
#include "quillet/ui/menus/menu_keys.hpp"

#include "quillet/gui/gui.hpp"
#include "quillet/ui/menus/menu_walk.hpp"
#include "quillet/ui/text/key_text.hpp"

namespace quillet::ui {
namespace {

// The About box's flag in the facade's per-widget store.
constexpr gui::Id kAboutBoxId = 0x41626f75;  // "Abou"

// Searches depth-first in entry order, so a match inside a submenu wins over a later sibling.
// Modifiers must equal the entry's exactly, so ⌘S does not match ⇧⌘S. The result points into
// `menu` and lives only as long as it does.
const native::MenuEntry* find_in(const native::MenuEntry& menu, std::string_view key,
                                 std::int32_t modifiers) {
    for (const native::MenuEntry& e : menu.entries) {
        switch (e.kind) {
            case native::MenuEntryKind::Submenu:
                if (const native::MenuEntry* found = find_in(e, key, modifiers))
                    return found;
                break;
            case native::MenuEntryKind::Item:
            case native::MenuEntryKind::StandardItem:
                // A disabled item leaves the key to the widgets and the shortcuts.
                if (e.enabled && !e.key.empty() && e.key == key && e.modifiers == modifiers)
                    return &e;
                break;
            case native::MenuEntryKind::Separator:
                break;
        }
    }
    return nullptr;
}

}  // namespace

// Ctrl maps to the Command flag and Super to the Control flag, so the menus' ⌘ equivalents are
// pressed with Ctrl.
std::int32_t menu_modifiers_of(const gui::Modifiers& m) {
    return (m.ctrl ? QL_MENU_COMMAND : 0) | (m.shift ? QL_MENU_SHIFT : 0) |
           (m.alt ? QL_MENU_OPTION : 0) | (m.super ? QL_MENU_CONTROL : 0);
}

// Returns a printable key as its single character, F1 to F12 as "F1" to "F12", and an empty string
// for any other key, which then matches no entry. The F-key branch relies on F1 through F12 having
// consecutive values.
std::string menu_key_of(gui::Key key) {
    if (const char c = gui::char_of_key(key); c != '\0')
        return std::string(1, c);
    const auto v = static_cast<int>(key);
    if (v >= static_cast<int>(gui::Key::F1) && v <= static_cast<int>(gui::Key::F12)) {
        // Appending instead of `"F" + to_string(...)`: g++ 12 at -O3 reports a false
        // -Wrestrict on the operator+ form.
        std::string name = "F";
        name += std::to_string(v - static_cast<int>(gui::Key::F1) + 1);
        return name;
    }
    return {};
}

// Glyphs come in the order Control, Option, Shift, Command, and a lone lowercase letter is
// capitalised. Example: key "s" with Command and Shift becomes "⇧⌘S" before it goes to
// `linux_key_text`. "F11" with no modifiers is returned as it is.
std::string menu_key_text(std::string_view key, std::int32_t modifiers) {
    if (key.empty())
        return {};
    std::string glyphs;
    if (modifiers & QL_MENU_CONTROL)
        glyphs += "\u2303";
    if (modifiers & QL_MENU_OPTION)
        glyphs += "\u2325";
    if (modifiers & QL_MENU_SHIFT)
        glyphs += "\u21E7";
    if (modifiers & QL_MENU_COMMAND)
        glyphs += "\u2318";
    std::string shown(key);
    if (shown.size() == 1 && shown[0] >= 'a' && shown[0] <= 'z')
        shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    if (glyphs.empty())
        return shown;
    return linux_key_text(glyphs + shown);
}

const native::MenuEntry* menu_entry_for_key(const native::MenuEntry& bar,
                                            const gui::KeyEvent& event) {
    const std::string key = menu_key_of(event.key);
    // A key pressed with AltGr types a character: it is no key equivalent.
    if (key.empty() || event.altgr)
        return nullptr;
    return find_in(bar, key, menu_modifiers_of(event.modifiers));
}

// An Item goes to the native action handler by its id and returns without a repaint request. A
// StandardItem acts on the window and then asks for a repaint. Separators and submenus do nothing.
void pick_menu_entry(gui::Gui& gui, const native::MenuEntry& entry) {
    if (entry.kind == native::MenuEntryKind::Item) {
        quillet_on_macos_menu_action(entry.id);
        return;
    }
    if (entry.kind != native::MenuEntryKind::StandardItem)
        return;
    switch (entry.standard_kind) {
        case QL_MENU_STANDARD_ABOUT:
            open_about_box(gui);
            break;
        case QL_MENU_STANDARD_QUIT:
            gui.request(gui::WindowRequest::Close);
            break;
        case QL_MENU_STANDARD_MINIMIZE:
            gui.request(gui::WindowRequest::Minimize);
            break;
        case QL_MENU_STANDARD_ZOOM:
            gui.request(gui::WindowRequest::ToggleMaximize);
            break;
        case QL_MENU_STANDARD_FULL_SCREEN:
            gui.request(gui::WindowRequest::ToggleFullScreen);
            break;
        case QL_MENU_STANDARD_BRING_ALL_TO_FRONT:
            gui.request(gui::WindowRequest::Raise);
            break;
        default:
            break;
    }
    gui.request_repaint();
}

// The order matters. While the walk is active it takes the key before the pop-up check. A key
// equivalent is looked up only when no pop-up is open, so a shortcut never fires behind an open
// menu. A missing bar or locked items leave the key to the caller.
bool take_menu_key(gui::Gui& gui, const gui::KeyEvent& event, bool items_locked) {
    const auto bar = native::installed_menu_bar();
    // The row's menus walk with the keys (F10 opens the first).
    MenuWalk& walk = menu_walk(gui);
    if (bar) {
        const MenuWalkStep step = step_menu_walk(walk, *bar, event, items_locked);
        // A close from the walk also closes the row's open pop-up menus.
        if (step.close)
            gui.close_popups();
        if (step.pick != nullptr)
            pick_menu_entry(gui, *step.pick);
        if (step.taken) {
            gui.request_repaint();
            return true;
        }
    }
    // Any other open menu or pop-up takes every key, as an open native menu
    // does: Escape closes it, and nothing reaches the widgets or the shortcuts
    // behind it.
    if (gui.popup_open()) {
        if (event.key == gui::Key::Escape) {
            gui.close_popups();
            gui.request_repaint();
        }
        return true;
    }
    if (!bar || items_locked)
        return false;
    const native::MenuEntry* entry = menu_entry_for_key(*bar, event);
    if (entry == nullptr)
        return false;
    pick_menu_entry(gui, *entry);
    return true;
}

void open_about_box(gui::Gui& gui) {
    gui.store<bool>(kAboutBoxId) = true;
}

bool& about_box_open(gui::Gui& gui) {
    return gui.store<bool>(kAboutBoxId);
}

}  // namespace quillet::ui
