// The menu bar's C interface and the in-memory menu it builds.
//
// The interface code describes the whole menu bar by calling the `ql_menu_*`
// functions in one go, from `ql_menu_begin` to `ql_menu_commit`; the commit
// installs the finished tree, which the window draws as its menu row. Picking an
// application item (by click or by its key equivalent) calls
// `quillet_on_macos_menu_action` with the item's id, which queues the id and
// wakes the frame loop; the next frame takes the queued ids and runs their
// commands.
//
// Contract:
// - Texts are NUL-terminated UTF-8; a null pointer or bytes that are not valid
//   UTF-8 become the empty text.
// - A key equivalent is one character (a lower-case letter, a digit or
//   punctuation) or the name of a function key ("F11"), with a modifier set of
//   QL_MENU_COMMAND | QL_MENU_SHIFT | QL_MENU_OPTION | QL_MENU_CONTROL (⌘ Ctrl,
//   ⇧ Shift, ⌥ Alt, ⌃ Super). An empty key means no key equivalent, whatever
//   modifier set is passed.
// - Item id 0 means "no action" and is never queued.
// - The builder functions run on the interface thread only (the builder state
//   has no lock). The action queue and the repaint callback each have their own
//   mutex; `quillet_on_macos_menu_action` may be called from any thread and never
//   holds both.
// - At most 8 menu levels, the root included; a submenu beyond that is not
//   created and must not be closed with `ql_menu_end_submenu`.
// - Standard items with no meaning on Linux (hide the application, hide the
//   others, show all) and the system Services submenu add nothing.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <functional>
#include <memory>
#include <string>
#include <vector>
#endif

#define QL_MENU_COMMAND 1
#define QL_MENU_SHIFT 2
#define QL_MENU_OPTION 4
#define QL_MENU_CONTROL 8

// Standard item kinds.
#define QL_MENU_STANDARD_ABOUT 0
#define QL_MENU_STANDARD_HIDE 1
#define QL_MENU_STANDARD_HIDE_OTHERS 2
#define QL_MENU_STANDARD_SHOW_ALL 3
#define QL_MENU_STANDARD_QUIT 4
#define QL_MENU_STANDARD_MINIMIZE 5
#define QL_MENU_STANDARD_ZOOM 6
#define QL_MENU_STANDARD_FULL_SCREEN 7
#define QL_MENU_STANDARD_BRING_ALL_TO_FRONT 8

#ifdef __cplusplus
extern "C" {
#endif

// Starts a new menu bar, dropping one that was begun and not committed.
void ql_menu_begin(void);
// Adds a titled submenu to the current menu and makes it current.
void ql_menu_begin_submenu(const char* title);
// Makes the enclosing menu current again; with only the root open it does nothing.
void ql_menu_end_submenu(void);
void ql_menu_add_separator(void);
// An application item: picking it queues `tag`. `state` 1 shows a check mark.
void ql_menu_add_item(const char* title, uint32_t tag, const char* key_equivalent,
                      int32_t modifiers, bool enabled, int32_t state);
// A standard item of `kind` (QL_MENU_STANDARD_*), always enabled; a kind outside
// 0..8 adds nothing.
void ql_menu_add_standard_item(const char* title, int32_t kind, const char* key_equivalent,
                               int32_t modifiers);
void ql_menu_add_services_submenu(const char* title);
// Marks the current menu as the window menu.
void ql_menu_mark_as_windows_menu(void);
// Installs the menu bar built since `ql_menu_begin` and ends the build.
void ql_menu_commit(void);

// Queues a picked item's id (0 is ignored) and asks the frame loop to repaint.
void quillet_on_macos_menu_action(uint32_t id);

#ifdef __cplusplus
}  // extern "C"

namespace quillet::native {

enum class MenuEntryKind : std::uint8_t { Item, StandardItem, Separator, Submenu };

// One entry of an installed menu. Items carry their id, key equivalent and
// states; standard items their kind; submenus their entries.
struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::Item;
    std::string title;
    std::uint32_t id = 0;
    // Empty for no key equivalent; `modifiers` is then 0.
    std::string key;
    std::int32_t modifiers = 0;
    bool enabled = true;
    std::int32_t state = 0;
    std::int32_t standard_kind = 0;
    // Submenus only.
    bool windows_menu = false;
    std::vector<MenuEntry> entries;
};

// The installed menu bar: a submenu with an empty title whose entries are the
// top-level menus. Null until the first commit. The tree never changes once
// installed; a new commit replaces it.
std::shared_ptr<const MenuEntry> installed_menu_bar();
// Raised by every commit.
std::uint64_t installed_menu_generation();

// Every queued id in the order picked; the queue is left empty. The queue's
// lock is released before this returns.
std::vector<std::uint32_t> take_menu_actions();
// The callback that wakes the frame loop after an id was queued, replacing the
// one set before; an empty function removes it.
void set_menu_repaint_callback(std::function<void()> callback);

}  // namespace quillet::native
#endif
