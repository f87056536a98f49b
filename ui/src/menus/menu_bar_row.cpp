// The installed menus drawn in the menu row: the top-level titles, their menus
// with check marks, key texts and disabled items, and the About box.
#include <fmt/format.h>

#include "quillet/gui/gui.hpp"
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/menus/menu_keys.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/update/app_version.hpp"

namespace quillet::ui {
namespace {

void draw_entries(gui::Gui& gui, gui::MenuUi& menu, const native::MenuEntry& parent) {
    for (const native::MenuEntry& e : parent.entries) {
        switch (e.kind) {
            case native::MenuEntryKind::Separator:
                menu.separator();
                break;
            case native::MenuEntryKind::Submenu:
                menu.submenu(e.title, true, [&](gui::MenuUi& sub) { draw_entries(gui, sub, e); });
                break;
            case native::MenuEntryKind::Item:
            case native::MenuEntryKind::StandardItem:
                if (menu.item(e.title, menu_key_text(e.key, e.modifiers), e.state != 0,
                              e.enabled)) {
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

void show_menu_bar_menus(gui::Gui& gui, gui::Ui& row, Language language) {
    const auto bar = native::installed_menu_bar();
    if (bar) {
        std::vector<std::string_view> titles;
        std::vector<const native::MenuEntry*> menus;
        for (const native::MenuEntry& e : bar->entries) {
            if (e.kind != native::MenuEntryKind::Submenu)
                continue;
            titles.push_back(e.title);
            menus.push_back(&e);
        }
        row.menu_bar(
            "menus", titles, gui.style().text.body,
            [&](std::size_t index, gui::MenuUi& menu) { draw_entries(gui, menu, *menus[index]); });
    }
    draw_about_box(gui, language);
}

}  // namespace quillet::ui
