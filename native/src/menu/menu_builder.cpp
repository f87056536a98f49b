// The menu builder: a stack of open menus filled by the ql_menu_* calls and
// installed as a whole by the commit.
//
// Only the innermost open menu ever grows, so the pointers kept in the stack
// to its enclosing menus stay valid while it is filled.
#include <array>
#include <atomic>
#include <mutex>

#include "menu/menu_text.hpp"
#include "quillet/native/menu_bar.hpp"

namespace quillet::native {
namespace {

// The bound counts the root, so a menu bar can hold at most seven levels of nested submenus.
constexpr int kMaxDepth = 8;

struct Builder {
    // Slot 0 holds the root; slot depth - 1 is the current menu.
    std::unique_ptr<MenuEntry> root;
    std::array<MenuEntry*, kMaxDepth> slots{};
    int depth = 0;

    // Before ql_menu_begin and after a commit, depth is 0 and this returns null, which turns every
    // add call into a no-op.
    MenuEntry* current() const { return depth >= 1 ? slots[depth - 1] : nullptr; }
    // Resetting root frees the whole unfinished tree, and zeroing the slots leaves no pointer into
    // it.
    void clear() {
        root.reset();
        slots.fill(nullptr);
        depth = 0;
    }
};

// Interface thread only: no lock.
Builder& builder() {
    static Builder b;
    return b;
}

// The bar is held as a shared_ptr to const, so a reader still holding an older bar keeps it alive
// after a commit replaces it; generation counts commits.
struct Installed {
    std::mutex lock;
    std::shared_ptr<const MenuEntry> bar;
    std::atomic<std::uint64_t> generation{0};
};

Installed& installed() {
    static Installed i;
    return i;
}

// About is accepted alone, and the other accepted kinds are the contiguous run from Quit through
// BringAllToFront.
bool is_linux_standard_kind(std::int32_t kind) {
    // Hiding applications has no meaning for one window on Linux.
    return kind == QL_MENU_STANDARD_ABOUT ||
           (kind >= QL_MENU_STANDARD_QUIT && kind <= QL_MENU_STANDARD_BRING_ALL_TO_FRONT);
}

MenuEntry make_item(MenuEntryKind kind, const char* title, const char* key,
                    std::int32_t modifiers) {
    MenuEntry e;
    e.kind = kind;
    e.title = menu_text(title);
    e.key = menu_text(key);
    // Modifiers are kept only with a key equivalent, so an item whose key is null or not valid
    // UTF-8 gets 0.
    e.modifiers = e.key.empty() ? 0 : modifiers;
    return e;
}

}  // namespace

std::shared_ptr<const MenuEntry> installed_menu_bar() {
    std::lock_guard guard(installed().lock);
    return installed().bar;
}

// The acquire load pairs with the increment in ql_menu_commit, so a caller that sees the count
// change and then calls installed_menu_bar gets the new bar or a later one.
std::uint64_t installed_menu_generation() {
    return installed().generation.load(std::memory_order_acquire);
}

}  // namespace quillet::native

using quillet::native::builder;
using quillet::native::MenuEntry;
using quillet::native::MenuEntryKind;

// Any unfinished build is thrown away first; the new root is an untitled submenu at depth 1.
extern "C" void ql_menu_begin(void) {
    auto& b = builder();
    b.clear();
    b.root = std::make_unique<MenuEntry>();
    b.root->kind = MenuEntryKind::Submenu;
    b.slots[0] = b.root.get();
    b.depth = 1;
}

extern "C" void ql_menu_begin_submenu(const char* title) {
    auto& b = builder();
    MenuEntry* menu = b.current();
    // At depth 8 the submenu is not created and depth stays put, so the items that follow land in
    // the enclosing menu.
    if (menu == nullptr || b.depth >= quillet::native::kMaxDepth)
        return;
    MenuEntry sub;
    sub.kind = MenuEntryKind::Submenu;
    sub.title = quillet::native::menu_text(title);
    menu->entries.push_back(std::move(sub));
    // With the root at depth 1, the new submenu goes into slot 1 and depth becomes 2, making it
    // the current menu.
    b.slots[b.depth] = &menu->entries.back();
    ++b.depth;
}

extern "C" void ql_menu_end_submenu(void) {
    auto& b = builder();
    // The root is never popped, so end calls without a matching begin stop at depth 1.
    if (b.depth <= 1)
        return;
    --b.depth;
    b.slots[b.depth] = nullptr;
}

extern "C" void ql_menu_add_separator(void) {
    if (MenuEntry* menu = builder().current()) {
        MenuEntry e;
        e.kind = MenuEntryKind::Separator;
        menu->entries.push_back(std::move(e));
    }
}

extern "C" void ql_menu_add_item(const char* title, uint32_t tag, const char* key_equivalent,
                                 int32_t modifiers, bool enabled, int32_t state) {
    MenuEntry* menu = builder().current();
    if (menu == nullptr)
        return;
    MenuEntry e = quillet::native::make_item(MenuEntryKind::Item, title, key_equivalent, modifiers);
    e.id = tag;
    e.enabled = enabled;
    e.state = state;
    menu->entries.push_back(std::move(e));
}

extern "C" void ql_menu_add_standard_item(const char* title, int32_t kind,
                                          const char* key_equivalent, int32_t modifiers) {
    MenuEntry* menu = builder().current();
    // A kind outside the Linux set is dropped silently, with no placeholder entry.
    if (menu == nullptr || !quillet::native::is_linux_standard_kind(kind))
        return;
    MenuEntry e =
        quillet::native::make_item(MenuEntryKind::StandardItem, title, key_equivalent, modifiers);
    e.standard_kind = kind;
    menu->entries.push_back(std::move(e));
}

// Linux desktops have no Services menu.
extern "C" void ql_menu_add_services_submenu(const char* /*title*/) {}

extern "C" void ql_menu_mark_as_windows_menu(void) {
    if (MenuEntry* menu = builder().current())
        menu->windows_menu = true;
}

extern "C" void ql_menu_commit(void) {
    auto& b = builder();
    // A commit without a begin, or a second commit, finds depth 0 and a null root and does
    // nothing.
    if (b.depth <= 0 || !b.root)
        return;
    // The tree moves from the unique_ptr into a shared_ptr, and clear then empties the builder, so
    // later adds are ignored until the next ql_menu_begin.
    std::shared_ptr<const MenuEntry> bar(std::move(b.root));
    b.clear();
    auto& i = quillet::native::installed();
    {
        std::lock_guard guard(i.lock);
        i.bar = std::move(bar);
    }
    // The count rises only after the new bar is stored under the lock, so a reader that sees the
    // higher count finds that bar.
    i.generation.fetch_add(1, std::memory_order_acq_rel);
}
