// The installed menus drawn in the menu row: the top-level titles, their menus
// with check marks, key texts and disabled items, and the About box.
#include <fmt/format.h>

#include "quillet/gui/gui.hpp"
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/menus/menu_keys.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/menus/menu_walk.hpp"
#include "quillet/update/app_version.hpp"

namespace quillet::ui {
namespace {

// What the menus show beside their entries: the keyboard's walk, and whether
// the items are locked.
struct RowState {
    const MenuWalk& walk;
    bool items_locked = false;
};

// The keyboard's word on entry `index` of the open menu at `level`: while the
// keys walk that level, the entry at the path's end is highlighted and only
// the submenu the path enters is open.
gui::MenuEntryKeys entry_keys(const MenuWalk& walk, std::size_t level, std::size_t index) {
    gui::MenuEntryKeys keys;
    if (level >= walk.path.size())
        return keys;
    const bool on_path = walk.path[level] == static_cast<int>(index);
    keys.highlighted = on_path && walk.path.size() == level + 1;
    keys.open = on_path && walk.path.size() > level + 1;
    return keys;
}

void draw_entries(gui::Gui& gui, gui::MenuUi& menu, const native::MenuEntry& parent,
                  const RowState& row, std::size_t level) {
    for (std::size_t i = 0; i < parent.entries.size(); ++i) {
        const native::MenuEntry& e = parent.entries[i];
        const gui::MenuEntryKeys keys = entry_keys(row.walk, level, i);
        switch (e.kind) {
            case native::MenuEntryKind::Separator:
                menu.separator();
                break;
            case native::MenuEntryKind::Submenu:
                menu.submenu(
                    e.title, true,
                    [&](gui::MenuUi& sub) { draw_entries(gui, sub, e, row, level + 1); }, keys);
                break;
            case native::MenuEntryKind::Item:
            case native::MenuEntryKind::StandardItem:
                if (menu.item(e.title, menu_key_text(e.key, e.modifiers), e.state != 0,
                              e.enabled && !row.items_locked, keys)) {
                    pick_menu_entry(gui, e);
                }
                break;
        }
    }
}

void draw_about_box(gui::Gui& gui, Language language) {
    bool& open = about_box_open(gui);
    if (!open)
        return;
    const std::string_view title = texts::kAboutQuillet(language);
    gui::DialogWindow window;
    window.title = title;
    window.id = "about_quillet";
    window.max_width = 320.0f;
    const gui::Style& style = gui.style();
    open = gui.dialog_window(window, [&](gui::Ui& ui) {
        ui.label("Quillet", style.text.heading, style.inactive.fg_stroke);
        ui.label(texts::kVersion.format(language, update::kAppVersion), style.text.body,
                 style.noninteractive.fg_stroke);
    });
}

}  // namespace

void show_menu_bar_menus(gui::Gui& gui, gui::Ui& row, Language language, bool items_locked) {
    const auto bar = native::installed_menu_bar();
    MenuWalk& walk = menu_walk(gui);
    if (bar) {
        std::vector<std::string_view> titles;
        std::vector<const native::MenuEntry*> menus;
        for (const native::MenuEntry& e : bar->entries) {
            if (e.kind != native::MenuEntryKind::Submenu)
                continue;
            titles.push_back(e.title);
            menus.push_back(&e);
        }
        // Moving the pointer hands the menus back to it.
        const gui::Vec2 moved = gui.pointer_delta();
        if (moved.x != 0.0f || moved.y != 0.0f)
            walk.path.clear();
        const RowState state{walk, items_locked};
        const int open = row.menu_bar(
            "menus", titles, gui.style().text.body,
            [&](std::size_t index, gui::MenuUi& menu) {
                draw_entries(gui, menu, *menus[index], state, 0);
            },
            walk.open_request);
        follow_open_menu(walk, open);
    } else {
        walk = MenuWalk{};
    }
    draw_about_box(gui, language);
}

}  // namespace quillet::ui
