/*
 * Tests the menu-bar builder, the menu action queue and the app icon path by calling their C-style
 * entry points and checking what comes out. Each builder case runs a series of ql_menu_* calls
 * that ends in a commit, then compares a text dump of the installed tree with an expected string.
 * The queue tests register a repaint callback, feed ids through quillet_on_macos_menu_action and
 * drain them with take_menu_actions, first from one thread and then from four. The icon test
 * encodes a small PNG in memory with stb and checks what reaches the icon sink. Installed menus
 * and queued ids are shared across tests, so the queue tests drain leftovers first.
 */
#include <stb_image_write.h>

#include <atomic>
#include <thread>

#include "quillet/native/app_icon.hpp"
#include "quillet/native/menu_bar.hpp"

namespace quillet::native {
namespace {

// One line per entry, indented by depth: "item 'Title' #id key=k mods=m off on".
void dump_into(const MenuEntry& e, int depth, std::string& out) {
    // Each depth level adds two spaces, so an entry at depth 3 starts with six spaces, as the
    // deep-nesting case expects.
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    switch (e.kind) {
        case MenuEntryKind::Separator:
            line += "---";
            break;
        case MenuEntryKind::Submenu:
            line += "menu '" + e.title + "'";
            if (e.windows_menu)
                line += " window-menu";
            break;
        case MenuEntryKind::Item:
            line += "item '" + e.title + "' #" + std::to_string(e.id);
            break;
        case MenuEntryKind::StandardItem:
            line += "standard '" + e.title + "' kind " + std::to_string(e.standard_kind);
            break;
    }
    // Key and modifiers are printed together and only when a key is set, so the Shift plus Command
    // 'WAV' item shows neither.
    if (!e.key.empty())
        line += " key=" + e.key + " mods=" + std::to_string(e.modifiers);
    // Only plain items print 'disabled' and state, so submenus and standard items never show them.
    if (e.kind == MenuEntryKind::Item) {
        if (!e.enabled)
            line += " disabled";
        if (e.state != 0)
            line += " state=" + std::to_string(e.state);
    }
    out += line + "\n";
    for (const MenuEntry& child : e.entries)
        dump_into(child, depth + 1, out);
}

std::string dump_installed() {
    auto bar = installed_menu_bar();
    if (!bar)
        return "<none>";
    std::string out;
    for (const MenuEntry& e : bar->entries)
        dump_into(e, 0, out);
    return out;
}

// build runs one complete begin-to-commit sequence, expected is the dump it must leave installed,
// and name labels any failure.
struct BuilderCase {
    const char* name;
    void (*build)();
    const char* expected;
};

// The cases share the installed menu, so each one begins with ql_menu_begin and ends with a
// commit, and its dump reflects only its own calls.
const BuilderCase kBuilderCases[] = {
    {"nesting, separators and item values",
     [] {
         ql_menu_begin();
         ql_menu_begin_submenu("File");
         ql_menu_add_item("New", 100, "n", QL_MENU_COMMAND, true, 0);
         ql_menu_add_separator();
         ql_menu_begin_submenu("Export");
         ql_menu_add_item("WAV", 112, "", QL_MENU_COMMAND | QL_MENU_SHIFT, false, 0);
         ql_menu_end_submenu();
         // From the expected dump, QL_MENU_OPTION prints as mods=4 and QL_MENU_COMMAND as mods=1,
         // and state 1 appears as state=1.
         ql_menu_add_item("Snap", 217, "l", QL_MENU_OPTION, true, 1);
         ql_menu_end_submenu();
         ql_menu_begin_submenu("View");
         // A key with no modifiers still prints mods=0, and the '=' key gives the dump text
         // "key==".
         ql_menu_add_item("Bare key", 500, "=", 0, true, 0);
         ql_menu_end_submenu();
         ql_menu_commit();
     },
     "menu 'File'\n"
     "  item 'New' #100 key=n mods=1\n"
     "  ---\n"
     "  menu 'Export'\n"
     // No key equivalent: the modifier set is dropped.
     "    item 'WAV' #112 disabled\n"
     "  item 'Snap' #217 key=l mods=4 state=1\n"
     "menu 'View'\n"
     "  item 'Bare key' #500 key== mods=0\n"},
    {"closing the root keeps the root current",
     [] {
         ql_menu_begin();
         // Both extra closes find only the root open, and the expected dump shows 'Top' still at
         // the top level.
         ql_menu_end_submenu();
         ql_menu_end_submenu();
         ql_menu_add_item("Top", 1, "", 0, true, 0);
         ql_menu_commit();
     },
     "item 'Top' #1\n"},
    {"at most eight levels, the root included",
     [] {
         ql_menu_begin();
         // Eight submenus are requested, but the expected dump nests only seven, because the root
         // counts as one of the eight levels; 'deep' lands inside '7'.
         for (int i = 1; i <= 8; ++i)
             ql_menu_begin_submenu(std::to_string(i).c_str());
         ql_menu_add_item("deep", 9, "", 0, true, 0);
         ql_menu_commit();
     },
     "menu '1'\n  menu '2'\n    menu '3'\n      menu '4'\n        menu '5'\n          menu '6'\n"
     "            menu '7'\n              item 'deep' #9\n"},
    {"a second begin drops the unfinished menu",
     [] {
         ql_menu_begin();
         ql_menu_begin_submenu("Lost");
         // Restarting discards 'Lost', and only 'Kept' is installed.
         ql_menu_begin();
         ql_menu_begin_submenu("Kept");
         ql_menu_end_submenu();
         ql_menu_commit();
     },
     "menu 'Kept'\n"},
    {"null and invalid texts become empty",
     [] {
         ql_menu_begin();
         // A null title becomes empty. Item #5 has bytes that the expected dump turns into an
         // empty title and no key, and with no key its modifiers are not printed either.
         ql_menu_begin_submenu(nullptr);
         ql_menu_add_item("\xC3\x28", 5, "\xE0\x80\xAF", QL_MENU_COMMAND, true, 0);
         // Valid multi-byte text passes through unchanged, and a null key leaves the item with no
         // key.
         ql_menu_add_item("caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xB5", 6, nullptr, 0, true, 0);
         ql_menu_add_item("\xED\xA0\x80", 7, "k", QL_MENU_COMMAND, true, 0);
         ql_menu_end_submenu();
         ql_menu_commit();
     },
     "menu ''\n"
     "  item '' #5\n"
     "  item 'café → 🎵' #6\n"
     "  item '' #7 key=k mods=1\n"},
    {"standard items: Linux kinds only, no Services, window menu marked",
     [] {
         ql_menu_begin();
         ql_menu_begin_submenu("Quillet");
         ql_menu_add_standard_item("About Quillet", QL_MENU_STANDARD_ABOUT, "", 0);
         ql_menu_add_services_submenu("Services");
         // None of these three hide kinds, nor -1 or 9, appears in the expected dump, and neither
         // does the Services submenu. Only kinds 0, 4, 5 and 7 remain.
         for (int kind : {QL_MENU_STANDARD_HIDE, QL_MENU_STANDARD_HIDE_OTHERS,
                          QL_MENU_STANDARD_SHOW_ALL, -1, 9})
             ql_menu_add_standard_item("gone", kind, "h", QL_MENU_COMMAND);
         ql_menu_add_standard_item("Quit Quillet", QL_MENU_STANDARD_QUIT, "q", QL_MENU_COMMAND);
         ql_menu_end_submenu();
         ql_menu_begin_submenu("Window");
         ql_menu_add_standard_item("Minimize", QL_MENU_STANDARD_MINIMIZE, "m", QL_MENU_COMMAND);
         ql_menu_add_standard_item("Enter Full Screen", QL_MENU_STANDARD_FULL_SCREEN, "F11", 0);
         // Marks the submenu that is open at this point, 'Window', which then dumps with
         // window-menu.
         ql_menu_mark_as_windows_menu();
         ql_menu_end_submenu();
         ql_menu_commit();
     },
     "menu 'Quillet'\n"
     "  standard 'About Quillet' kind 0\n"
     "  standard 'Quit Quillet' kind 4 key=q mods=1\n"
     "menu 'Window' window-menu\n"
     "  standard 'Minimize' kind 5 key=m mods=1\n"
     "  standard 'Enter Full Screen' kind 7 key=F11 mods=0\n"},
};

TEST(MenuBuilder, BuildsTheTreeTheCallsDescribe) {
    for (const BuilderCase& c : kBuilderCases) {
        c.build();
        EXPECT_EQ(dump_installed(), c.expected) << c.name;
    }
}

TEST(MenuBuilder, CallsOutsideABuildChangeNothing) {
    ql_menu_begin();
    ql_menu_begin_submenu("Only");
    ql_menu_end_submenu();
    ql_menu_commit();
    // The generation and the bar pointer are saved so the stray calls below can be shown to leave
    // both untouched.
    const auto generation = installed_menu_generation();
    const auto bar = installed_menu_bar();

    // After the commit nothing is being built: these calls find no menu.
    ql_menu_begin_submenu("Stray");
    ql_menu_add_item("Stray", 1, "", 0, true, 0);
    ql_menu_add_separator();
    ql_menu_mark_as_windows_menu();
    ql_menu_end_submenu();
    // A commit without a begin installs nothing, so the generation stays the same.
    ql_menu_commit();
    EXPECT_EQ(installed_menu_generation(), generation);
    EXPECT_EQ(installed_menu_bar(), bar);
    EXPECT_EQ(dump_installed(), "menu 'Only'\n");

    // An installed tree is never changed by a later build.
    ql_menu_begin();
    ql_menu_begin_submenu("Next");
    ql_menu_end_submenu();
    ql_menu_commit();
    // One committed build advances the generation by exactly one.
    EXPECT_EQ(installed_menu_generation(), generation + 1);
    // The handle taken before the new build still reads 'Only', so a later commit does not change
    // a tree that is already installed.
    ASSERT_EQ(bar->entries.size(), 1u);
    EXPECT_EQ(bar->entries[0].title, "Only");
}

TEST(MenuActionQueue, QueuesPickedIdsInOrderAndWakesTheFrame) {
    // Drains ids left by earlier tests so that the counts below start from zero.
    take_menu_actions();
    std::vector<std::size_t> queued_at_wake;
    set_menu_repaint_callback([&] {
        // The queue's lock is free while the callback runs, or this would
        // deadlock.
        queued_at_wake.push_back(take_menu_actions().size());
    });
    quillet_on_macos_menu_action(0);
    EXPECT_TRUE(queued_at_wake.empty()) << "id 0 is no item: no wake-up";
    quillet_on_macos_menu_action(201);
    // The callback drained one id, so the id is queued before the wake-up runs.
    EXPECT_EQ(queued_at_wake, std::vector<std::size_t>{1});

    int wakes = 0;
    set_menu_repaint_callback([&] { ++wakes; });
    // Five ids with one 0 give four wake-ups and four queued ids, and the repeated 300 is kept in
    // its place.
    for (std::uint32_t id : {300u, 0u, 102u, 763u, 300u})
        quillet_on_macos_menu_action(id);
    EXPECT_EQ(wakes, 4);
    EXPECT_EQ(take_menu_actions(), (std::vector<std::uint32_t>{300, 102, 763, 300}));
    EXPECT_TRUE(take_menu_actions().empty());
    set_menu_repaint_callback(nullptr);
}

TEST(MenuActionQueue, IdsFromSeveralThreadsAllArriveInPerThreadOrder) {
    take_menu_actions();
    std::atomic<int> wakes{0};
    set_menu_repaint_callback([&] { wakes.fetch_add(1); });
    constexpr std::uint32_t kPerThread = 500;
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        // Thread t sends t*10000+i for i from 1 to 500, so id/10000 gives the thread and id%10000
        // its sequence number. For example, thread 2's 37th id is 20037.
        threads.emplace_back([t] {
            for (std::uint32_t i = 1; i <= kPerThread; ++i)
                quillet_on_macos_menu_action(t * 10000 + i);
        });
    }
    std::vector<std::uint32_t> all;
    // Drains while the producers are still running, until all 2000 ids have arrived.
    while (all.size() < 4 * kPerThread) {
        auto part = take_menu_actions();
        all.insert(all.end(), part.begin(), part.end());
    }
    for (auto& t : threads)
        t.join();
    std::uint32_t last[4] = {0, 0, 0, 0};
    for (std::uint32_t id : all) {
        const std::uint32_t t = id / 10000;
        ASSERT_LT(t, 4u);
        // Each thread's numbers must run 1, 2, 3 with no gap, so a lost, repeated or reordered id
        // fails here.
        EXPECT_EQ(id % 10000, last[t] + 1);
        last[t] = id % 10000;
    }
    // One wake-up per queued id: 4 × 500 = 2000.
    EXPECT_EQ(wakes.load(), static_cast<int>(4 * kPerThread));
    set_menu_repaint_callback(nullptr);
}

std::vector<std::uint8_t> png_of(int w, int h) {
    // A 3×2 image has 24 bytes, and byte i is i*7 cut to 8 bits, so byte 5 is 35, the value
    // checked below.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> out;
    // stb hands the encoded PNG over in chunks. The callback appends each chunk to out, which is
    // passed as the context, and each row is w*4 bytes long.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* p = static_cast<const std::uint8_t*>(data);
            bytes->insert(bytes->end(), p, p + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

TEST(AppIcon, DecodedPixelsReachTheSinkAndBadDataChangesNothing) {
    std::vector<IconImage> shown;
    set_app_icon_sink([&](const IconImage& image) { shown.push_back(image); });

    const auto png = png_of(3, 2);
    ql_set_app_icon_png(png.data(), png.size());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].width, 3);
    EXPECT_EQ(shown[0].height, 2);
    ASSERT_EQ(shown[0].rgba.size(), 24u);
    EXPECT_EQ(shown[0].rgba[5], 35);

    auto truncated = png;
    // A truncated PNG, bytes that are not PNG, a null pointer and a zero length are each expected
    // to leave the sink with its single image.
    truncated.resize(png.size() / 2);
    std::vector<std::uint8_t> not_png(png.size(), 0x42);
    ql_set_app_icon_png(truncated.data(), truncated.size());
    ql_set_app_icon_png(not_png.data(), not_png.size());
    ql_set_app_icon_png(nullptr, png.size());
    ql_set_app_icon_png(png.data(), 0);
    EXPECT_EQ(shown.size(), 1u);

    // A picture too large for an icon is refused before decoding.
    EXPECT_FALSE(decode_icon_png(png_of(4097, 1).data(), png_of(4097, 1).size()));

    // With the sink cleared, a valid PNG no longer reaches the old lambda, so shown stays at one.
    set_app_icon_sink(nullptr);
    ql_set_app_icon_png(png.data(), png.size());
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace quillet::native
