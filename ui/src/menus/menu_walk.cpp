/*
 * Keeps the keyboard's walk through the menu row in the gui's per-widget store and moves it one
 * key at a time. `menu` is the row menu being walked, negative for none. `path` holds one entry
 * index per open level, and its last element is the highlighted entry, -1 for none. `open_request`
 * asks the row to open a menu on the next draw. `step_menu_walk` changes the walk for a key and
 * reports whether the key was taken, a menu must close, or an item was picked. `follow_open_menu`
 * then brings the walk in line with the menu the row actually opened.
 */
#include "quillet/ui/menus/menu_walk.hpp"

#include "quillet/gui/gui.hpp"

namespace quillet::ui {
namespace {

using native::MenuEntry;
using native::MenuEntryKind;

// The walk's place in the toolkit's per-widget store.
constexpr gui::Id kMenuWalkId = 0x4d77616c;  // "Mwal"

// The row's menus: the bar's submenus, in order.
std::vector<const MenuEntry*> row_menus(const MenuEntry& bar) {
    std::vector<const MenuEntry*> menus;
    for (const MenuEntry& e : bar.entries) {
        if (e.kind == MenuEntryKind::Submenu)
            menus.push_back(&e);
    }
    return menus;
}

// A submenu can be entered even while items are locked, and a separator never takes the highlight.
bool selectable(const MenuEntry& e, bool items_locked) {
    switch (e.kind) {
        case MenuEntryKind::Submenu:
            return true;
        case MenuEntryKind::Item:
        case MenuEntryKind::StandardItem:
            return e.enabled && !items_locked;
        case MenuEntryKind::Separator:
            return false;
    }
    return false;
}

// The next selectable entry from `from` in `direction` (1 or −1), wrapping;
// `from` −1 starts before the first (or after the last) entry. −1 when none is.
int next_selectable(const MenuEntry& menu, int from, int direction, bool items_locked) {
    // Example with 5 entries: from 0 going up gives ((0 - 1) % 5 + 5) % 5 = 4, the last entry, and
    // from -1 going up starts at 5 and also lands on 4. At most n steps are tried, so a menu with
    // nothing selectable returns -1 instead of looping.
    const int n = static_cast<int>(menu.entries.size());
    if (n == 0)
        return -1;
    int i = from;
    if (i < 0)
        i = direction > 0 ? -1 : n;
    for (int step = 0; step < n; ++step) {
        i = ((i + direction) % n + n) % n;
        if (selectable(menu.entries[static_cast<std::size_t>(i)], items_locked))
            return i;
    }
    return -1;
}

// The menus open along the path, the row's menu first: level k's entries are
// those of `levels[k]`. Stops where the path names no submenu.
std::vector<const MenuEntry*> open_levels(const MenuEntry& top, const std::vector<int>& path) {
    // The path's last element is the highlighted entry, not an opened menu, so it is never
    // followed.
    std::vector<const MenuEntry*> levels{&top};
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        const int i = path[k];
        const MenuEntry& menu = *levels.back();
        if (i < 0 || i >= static_cast<int>(menu.entries.size()) ||
            menu.entries[static_cast<std::size_t>(i)].kind != MenuEntryKind::Submenu)
            break;
        levels.push_back(&menu.entries[static_cast<std::size_t>(i)]);
    }
    return levels;
}

// Opens row menu `index` with its first selectable entry highlighted, or with -1 when it has none.
void open_row_menu(MenuWalk& walk, const MenuEntry& menu, int index, bool items_locked) {
    walk.menu = index;
    walk.open_request = index;
    walk.path = {next_selectable(menu, -1, 1, items_locked)};
}

}  // namespace

MenuWalkStep step_menu_walk(MenuWalk& walk, const MenuEntry& bar, const gui::KeyEvent& event,
                            bool items_locked) {
    const std::vector<const MenuEntry*> menus = row_menus(bar);
    const int count = static_cast<int>(menus.size());
    MenuWalkStep out;
    // A menu index past the current row, as after the bar was rebuilt with fewer menus, resets the
    // walk.
    if (walk.menu >= count)
        walk = MenuWalk{};
    if (walk.menu < 0) {
        // F10 alone, as desktop menu bars take it (Shift+F10 is no menu key).
        if (event.key != gui::Key::F10 || !event.modifiers.none() || count == 0)
            return out;
        open_row_menu(walk, *menus.front(), 0, items_locked);
        out.taken = true;
        return out;
    }
    // Once a menu is walked every key is taken, including keys the switch ignores.
    out.taken = true;
    const MenuEntry& top = *menus[static_cast<std::size_t>(walk.menu)];
    // An empty path, as left after the pointer moved, starts this level again with nothing
    // highlighted.
    if (walk.path.empty())
        walk.path = {-1};
    std::vector<const MenuEntry*> levels = open_levels(top, walk.path);
    // Drops path entries below a level that no longer names a submenu, so `at` always refers to
    // the deepest open level.
    walk.path.resize(levels.size());
    const MenuEntry& level = *levels.back();
    int& at = walk.path.back();
    const MenuEntry* highlighted = at >= 0 && at < static_cast<int>(level.entries.size())
                                       ? &level.entries[static_cast<std::size_t>(at)]
                                       : nullptr;
    // Pushes -1 when the submenu has nothing selectable; that submenu is then open with no
    // highlight.
    auto enter = [&] { walk.path.push_back(next_selectable(*highlighted, -1, 1, items_locked)); };
    // Space runs an item as Enter does.
    const gui::Key key = event.key == gui::key_for_char(' ') ? gui::Key::Enter : event.key;
    switch (key) {
        case gui::Key::F10:
            walk = MenuWalk{};
            out.close = true;
            break;
        case gui::Key::Escape:
            if (walk.path.size() > 1) {
                walk.path.pop_back();
            } else {
                walk = MenuWalk{};
                out.close = true;
            }
            break;
        case gui::Key::Down:
        case gui::Key::Up:
            // With nothing highlighted, Down starts at the first selectable entry and Up at the
            // last. `at` becomes -1 when the level has none.
            at = next_selectable(level, at, key == gui::Key::Down ? 1 : -1, items_locked);
            break;
        case gui::Key::Right:
            if (highlighted != nullptr && highlighted->kind == MenuEntryKind::Submenu) {
                enter();
            } else {
                // Right on anything but a submenu moves to the next row menu, wrapping from the
                // last to the first.
                const int next = (walk.menu + 1) % count;
                open_row_menu(walk, *menus[static_cast<std::size_t>(next)], next, items_locked);
            }
            break;
        case gui::Key::Left:
            if (walk.path.size() > 1) {
                walk.path.pop_back();
            } else {
                const int previous = (walk.menu + count - 1) % count;
                open_row_menu(walk, *menus[static_cast<std::size_t>(previous)], previous,
                              items_locked);
            }
            break;
        case gui::Key::Enter:
            if (highlighted == nullptr)
                break;
            if (highlighted->kind == MenuEntryKind::Submenu) {
                enter();
            } else if (selectable(*highlighted, items_locked)) {
                out.pick = highlighted;
                out.close = true;
                walk = MenuWalk{};
            }
            break;
        default:
            break;
    }
    return out;
}

// `open_menu` is the row's report of which menu is open. When it differs from the walk's menu, the
// pointer has opened or closed one, so the walk follows it and forgets its path. The request is
// always spent.
void follow_open_menu(MenuWalk& walk, int open_menu) {
    walk.open_request = -1;
    if (open_menu == walk.menu)
        return;
    walk.menu = open_menu;
    walk.path.clear();
}

MenuWalk& menu_walk(gui::Gui& gui) {
    return gui.store<MenuWalk>(kMenuWalkId);
}

}  // namespace quillet::ui
