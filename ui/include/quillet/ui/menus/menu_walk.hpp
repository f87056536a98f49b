// The menu row from the keyboard, as desktop menu bars on Linux do it: F10
// opens the first menu (and closes an open one); Left and Right walk the row,
// Right entering a highlighted submenu and Left leaving one; Up and Down walk
// the items of the innermost open menu, skipping separators and disabled
// items and wrapping at the ends; Enter or Space runs the highlighted item or
// enters its submenu; Escape closes one level.
//
// The keys arrive in the event loop, between frames, where no menu can be
// opened: the walk is plain data that the keys change (`step_menu_walk`) and
// the next frame draws (the menu row opens the menu asked for, opens and
// shuts submenus along the path and highlights its last entry). A menu the
// pointer opened is walked the same way once a key is pressed; moving the
// pointer hands the menus back to it.
#pragma once

#include <vector>

#include "quillet/gui/input.hpp"
#include "quillet/native/menu_bar.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct MenuWalk {
    // The open menu of the row, -1 when none is.
    int menu = -1;
    // The highlighted entry of each open level, the row's menu first: indices
    // into that level's entries, -1 where nothing is highlighted. Empty while
    // the pointer alone drives the menus.
    std::vector<int> path;
    // The menu the row opens in the next frame, asked by a key; -1 for none.
    int open_request = -1;
    friend bool operator==(const MenuWalk&, const MenuWalk&) = default;
};

// What a key did to the walk.
struct MenuWalkStep {
    // The key belongs to the menus (every key does while one is open).
    bool taken = false;
    // Every menu closes.
    bool close = false;
    // The item or standard item to run (the menus close as well).
    const native::MenuEntry* pick = nullptr;
};

// One key press on the walk over the installed menu bar. With `items_locked`
// every item counts as disabled (the menus still open and walk).
MenuWalkStep step_menu_walk(MenuWalk& walk, const native::MenuEntry& bar,
                            const gui::KeyEvent& event, bool items_locked);

// The row's open menu after a frame: a menu the pointer opened, switched to
// or closed ends what the keys had highlighted.
void follow_open_menu(MenuWalk& walk, int open_menu);

// The walk of the window's menu row, kept in the toolkit's store.
MenuWalk& menu_walk(gui::Gui& gui);

}  // namespace quillet::ui
