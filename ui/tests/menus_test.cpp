/*
 * Tests the native menu bar from the outside. Each test builds the bar from a NativeMenuState with
 * build_native_menu and reads it back through native::installed_menu_bar, then checks it as a text
 * dump against per-language golden files, as item ids that round-trip to commands, or as enabling,
 * checks and keys per keymap preset. Later tests drive the app through AppFixture frames. There,
 * shared module state links the steps: the installed bar and its generation counter, and the queue
 * that native::take_menu_actions drains. The keyboard walk of the menu row (step_menu_walk,
 * follow_open_menu) and the pointer state machine of the row (gui::step_menu_bar) are checked as
 * key or pointer stories traced step by step.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_fixture.hpp"
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/menus/menu_keys.hpp"
#include "quillet/ui/menus/menu_walk.hpp"
#include "quillet/ui/menus/native_menu.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"

namespace quillet::ui {
namespace {

using native::MenuEntry;
using native::MenuEntryKind;

// The order here sets the order of the sections inside each golden file, so adding or reordering a
// preset changes every golden file.
constexpr KeymapPreset kPresets[] = {KeymapPreset::Quillet, KeymapPreset::Premiere,
                                     KeymapPreset::Logic, KeymapPreset::Audacity};

// A state with something in every part of the menus.
NativeMenuState rich_state(Language language, KeymapPreset keymap) {
    // Every flag is set so that each conditional part of the menus appears: enabled items, checked
    // toggles, device lists and the marker count in a title.
    NativeMenuState s;
    s.language = language;
    s.keymap = keymap;
    s.output_device_names = {"Studio Speakers", "USB Headset"};
    s.input_device_names = {"Built-in Mic"};
    // The selection is matched by name, so the second output (index 1) is the checked one; the
    // enabling test relies on that.
    s.selected_output_name = "USB Headset";
    s.selected_input_name = "Built-in Mic";
    // Three markers put "(3)" into the export-by-markers title and enable that item.
    s.marker_count = 3;
    s.can_undo = true;
    s.has_selection = true;
    s.has_tracks = true;
    s.inspector_shown = true;
    s.auto_scroll = true;
    s.smart_snap = true;
    s.auto_crossfade = true;
    return s;
}

// The bar is read back from the install path the app itself uses. The returned shared_ptr keeps
// that snapshot alive while the test inspects it, even after a later build.
std::shared_ptr<const MenuEntry> build(const NativeMenuState& state) {
    build_native_menu(state);
    return native::installed_menu_bar();
}

// Depth-first search in entry order that returns the first Item whose id matches. Separators and
// standard items never match, even with an equal id. Submenus are searched recursively, and
// nullptr means no item anywhere carries the id.
const MenuEntry* find_id(const MenuEntry& menu, std::uint32_t id) {
    for (const MenuEntry& e : menu.entries) {
        if (e.kind == MenuEntryKind::Item && e.id == id)
            return &e;
        if (e.kind == MenuEntryKind::Submenu) {
            if (const MenuEntry* found = find_id(e, id))
                return found;
        }
    }
    return nullptr;
}

// Looks the command up by the id menu_item_id gives it. When the item is absent it throws rather
// than returning a null reference, so gtest reports a failure naming the kind's number instead of
// crashing.
const MenuEntry& item(const MenuEntry& bar, CommandKind kind, std::uint64_t argument = 0) {
    const MenuEntry* e = find_id(bar, menu_item_id(Command{kind, argument}));
    if (e == nullptr)
        throw std::runtime_error("no menu item " + std::to_string(static_cast<int>(kind)));
    return *e;
}

// Renders the key as menu_key_text does for display, e.g. "Ctrl+N" (see KeyTextsInLinuxForm), so
// expectations read like the menu.
std::string shown_key(const MenuEntry& e) {
    return menu_key_text(e.key, e.modifiers);
}

// Writes one line per entry, indented two spaces per depth, so nesting shows in the golden files.
void dump_into(const MenuEntry& e, int depth, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    switch (e.kind) {
        // Separators and submenus return early and never get the key, disabled or checked
        // suffixes; only items and standard items do.
        case MenuEntryKind::Separator:
            out << "---\n";
            return;
        case MenuEntryKind::Submenu:
            out << "menu '" << e.title << "'" << (e.windows_menu ? " (window menu)" : "") << "\n";
            for (const MenuEntry& child : e.entries)
                dump_into(child, depth + 1, out);
            return;
        case MenuEntryKind::Item:
            out << "item '" << e.title << "' #" << e.id;
            break;
        case MenuEntryKind::StandardItem:
            out << "standard '" << e.title << "' kind " << e.standard_kind;
            break;
    }
    // An item with no key prints no brackets, so an unbound item differs visibly from a bound one.
    if (!e.key.empty())
        out << " [" << shown_key(e) << "]";
    if (!e.enabled)
        out << " disabled";
    // Any nonzero state prints as "checked"; the dump does not tell apart values above one.
    if (e.state != 0)
        out << " checked";
    out << "\n";
}

// The bar itself is not printed; its top-level menus start at depth zero.
std::string dump(const MenuEntry& bar) {
    std::ostringstream out;
    for (const MenuEntry& e : bar.entries)
        dump_into(e, 0, out);
    return out.str();
}

// The whole menu bar of the rich state in each language, one file per language
// holding the four keymap presets. QUILLET_UPDATE_GOLDEN=1 writes the files
// instead of comparing.
TEST(MenuBar, GoldenDumpPerLanguageAndKeymap) {
    const std::filesystem::path dir = std::filesystem::path(QUILLET_SOURCE_DIR) / "ui/tests/golden";
    // Only the presence of the variable is checked, so any value, even an empty one or "0",
    // switches to writing.
    const bool update = std::getenv("QUILLET_UPDATE_GOLDEN") != nullptr;
    for (Language l : kAllLanguages) {
        std::ostringstream text;
        for (KeymapPreset p : kPresets) {
            text << "== keymap: " << keymap_display_name(p) << "\n";
            text << dump(*build(rich_state(l, p)));
        }
        // One file per language code; all four presets go into the same file, one after another.
        const auto path = dir / ("menu_bar_" + std::string(language_code(l)) + ".txt");
        if (update) {
            std::filesystem::create_directories(dir);
            // Binary mode keeps newlines as written, so the later byte-for-byte comparison does
            // not depend on the platform's line endings. The continue skips comparing against the
            // file just written.
            std::ofstream(path, std::ios::binary) << text.str();
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // ASSERT ends the whole test at the first missing file, so later languages are not checked
        // in that run.
        ASSERT_TRUE(in) << "missing " << path << " (QUILLET_UPDATE_GOLDEN=1 writes it)";
        // Reads the whole file, which is compared as one string so that any change shows in the
        // diff.
        const std::string golden{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text.str(), golden) << path;
    }
}

TEST(MenuBar, ItemIdsAndCommandsRoundTrip) {
    std::set<std::uint32_t> ids;
    // Walks every kind by its integer value from zero through ToggleMonoMonitor; the cast assumes
    // the kinds in that range are consecutive.
    for (int k = 0; k <= static_cast<int>(CommandKind::ToggleMonoMonitor); ++k) {
        const auto kind = static_cast<CommandKind>(k);
        // Most kinds take only argument 0. Languages take 0–4, keymaps 0–3, and devices 0, 1 and
        // 63; 63 is the last device item the menus make, per the 64-item limit tested below.
        std::vector<std::uint64_t> arguments{0};
        if (kind == CommandKind::SetLanguage)
            arguments = {0, 1, 2, 3, 4};
        if (kind == CommandKind::SetKeymap)
            arguments = {0, 1, 2, 3};
        if (kind == CommandKind::SelectOutputDevice || kind == CommandKind::SelectInputDevice)
            arguments = {0, 1, 63};
        for (std::uint64_t a : arguments) {
            const Command c{kind, a};
            const std::uint32_t id = menu_item_id(c);
            // Zero is excluded as an id because it must map to no command.
            EXPECT_NE(id, 0u) << k;
            // std::set::insert reports false for a repeated id, catching two commands that share a
            // menu id.
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " used twice";
            EXPECT_EQ(command_for_menu_id(id), c) << "id " << id;
        }
    }
    // Every id the menus carry maps back to a command; ids past the device
    // lists do not.
    const auto bar = build(rich_state(Language::English, KeymapPreset::Quillet));
    // std::function is needed because a lambda cannot name itself to recurse. It visits every
    // entry, including separators, whose entry lists are empty.
    std::function<void(const MenuEntry&)> each = [&](const MenuEntry& m) {
        for (const MenuEntry& e : m.entries) {
            if (e.kind == MenuEntryKind::Item) {
                EXPECT_TRUE(command_for_menu_id(e.id)) << e.title;
            }
            each(e);
        }
    };
    each(*bar);
    // None of these ids may decode to a command; 764 is the id the device-limit case below also
    // finds absent.
    for (std::uint32_t id : {0u, 4u, 15u, 24u, 764u, 864u})
        EXPECT_FALSE(command_for_menu_id(id)) << id;
}

// Each case changes one thing in the rich state and then checks the rebuilt bar. The cases are
// captureless lambdas stored as plain function pointers.
TEST(MenuBar, EnablingChecksAndKeysFollowTheState) {
    struct Case {
        const char* name;
        void (*change)(NativeMenuState&);
        void (*check)(const MenuEntry& bar);
    };
    const Case cases[] = {
        {"without a selection nothing that needs one is enabled, Silence included",
         [](NativeMenuState& s) { s.has_selection = false; },
         [](const MenuEntry& bar) {
             for (auto k : {CommandKind::Cut, CommandKind::Copy, CommandKind::RippleDelete,
                            CommandKind::ExportSelWav24, CommandKind::ExportSelFlac,
                            CommandKind::ExportSelM4a, CommandKind::SilenceSelection})
                 EXPECT_FALSE(item(bar, k).enabled) << static_cast<int>(k);
             // Reverse and Paste stay enabled with no selection, so the rule is narrower than
             // "every edit needs a selection".
             EXPECT_TRUE(item(bar, CommandKind::Reverse).enabled);
             EXPECT_TRUE(item(bar, CommandKind::PasteAtPlayhead).enabled);
         }},
        {"without tracks",
         [](NativeMenuState& s) {
             s.has_tracks = false;
             s.has_selection = false;
         },
         [](const MenuEntry& bar) {
             for (auto k : {CommandKind::ExportMixWav24, CommandKind::ExportStemsM4a,
                            CommandKind::DuplicateClip, CommandKind::Amplify,
                            CommandKind::CaptureNoiseProfile, CommandKind::ToggleVolumeAutomation})
                 EXPECT_FALSE(item(bar, k).enabled) << static_cast<int>(k);
             // Generating and adding a marker need no tracks, unlike exporting and effects.
             EXPECT_TRUE(item(bar, CommandKind::GenerateTone).enabled);
             EXPECT_TRUE(item(bar, CommandKind::AddMarker).enabled);
         }},
        {"markers: the count in the title, enabled only with markers",
         [](NativeMenuState& s) { s.marker_count = 0; },
         [](const MenuEntry& bar) {
             EXPECT_EQ(item(bar, CommandKind::ExportByMarkers).title,
                       "Export Multiple by Markers…");
             EXPECT_FALSE(item(bar, CommandKind::ExportByMarkers).enabled);
         }},
        {"three markers", [](NativeMenuState&) {},
         [](const MenuEntry& bar) {
             EXPECT_EQ(item(bar, CommandKind::ExportByMarkers).title,
                       "Export Multiple by Markers (3)…");
             EXPECT_TRUE(item(bar, CommandKind::ExportByMarkers).enabled);
         }},
        {"following the system output checks no device",
         [](NativeMenuState& s) { s.follow_system_output = true; },
         [](const MenuEntry& bar) {
             EXPECT_EQ(item(bar, CommandKind::UseSystemDefaultOutput).state, 1);
             EXPECT_EQ(item(bar, CommandKind::SelectOutputDevice, 1).state, 0);
         }},
        {"the chosen output and input are checked", [](NativeMenuState&) {},
         [](const MenuEntry& bar) {
             EXPECT_EQ(item(bar, CommandKind::UseSystemDefaultOutput).state, 0);
             EXPECT_EQ(item(bar, CommandKind::SelectOutputDevice, 0).state, 0);
             EXPECT_EQ(item(bar, CommandKind::SelectOutputDevice, 1).state, 1);
             EXPECT_EQ(item(bar, CommandKind::SelectOutputDevice, 1).title, "Output: USB Headset");
             EXPECT_EQ(item(bar, CommandKind::SelectInputDevice, 0).state, 1);
         }},
        {"no input device: one disabled item",
         [](NativeMenuState& s) {
             s.input_device_names.clear();
             s.selected_input_name.reset();
         },
         [](const MenuEntry& bar) {
             const MenuEntry& none = item(bar, CommandKind::RefreshAudioDevices);
             // The Audio menu's own refresh item comes first; the placeholder
             // is the disabled one inside the input submenu.
             EXPECT_TRUE(none.enabled);
             // Picks the Audio menu by its position among the top-level menus, so reordering the
             // menus breaks this case. The loop keeps the last submenu found, the input submenu.
             const MenuEntry* audio = &bar.entries[5];
             const MenuEntry* input = nullptr;
             for (const MenuEntry& e : audio->entries) {
                 if (e.kind == MenuEntryKind::Submenu)
                     input = &e;
             }
             ASSERT_NE(input, nullptr);
             ASSERT_EQ(input->entries.size(), 1u);
             EXPECT_EQ(input->entries[0].title, "No Microphone Connected");
             EXPECT_FALSE(input->entries[0].enabled);
             // The placeholder's id is fixed by the test, so changing it changes this expectation.
             EXPECT_EQ(input->entries[0].id, 601u);
         }},
        {"device items stop at 64; NUL bytes in names are dropped",
         [](NativeMenuState& s) {
             s.output_device_names.clear();
             // Seventy outputs where only 64 become items; the selected one, "Out 69", lies past
             // the cutoff, so it does not appear.
             for (int i = 0; i < 70; ++i)
                 s.output_device_names.push_back("Out " + std::to_string(i));
             // The length constructor keeps the embedded NUL, which a literal would end at. The
             // item title shows the name with the NUL dropped: "Null".
             s.output_device_names[2] = std::string("Nu\0ll", 5);
             s.selected_output_name = "Out 69";
         },
         [](const MenuEntry& bar) {
             EXPECT_EQ(item(bar, CommandKind::SelectOutputDevice, 63).title, "Output: Out 63");
             EXPECT_EQ(find_id(bar, 764), nullptr);
             EXPECT_EQ(item(bar, CommandKind::SelectOutputDevice, 2).title, "Output: Null");
         }},
        {"a focused text field keeps the editing keys",
         [](NativeMenuState& s) { s.text_input_focused = true; },
         [](const MenuEntry& bar) {
             // While a text field has focus, the editing commands lose their keys so that typing
             // reaches the field. They stay enabled, and app-wide keys such as Ctrl+N keep theirs.
             for (auto k :
                  {CommandKind::Undo, CommandKind::Redo, CommandKind::Cut, CommandKind::Copy,
                   CommandKind::PasteAtPlayhead, CommandKind::DuplicateClip, CommandKind::SelectAll,
                   CommandKind::SilenceSelection})
                 EXPECT_EQ(item(bar, k).key, "") << static_cast<int>(k);
             EXPECT_TRUE(item(bar, CommandKind::Undo).enabled);
             EXPECT_EQ(shown_key(item(bar, CommandKind::NewProject)), "Ctrl+N");
         }},
        {"Audacity keys", [](NativeMenuState& s) { s.keymap = KeymapPreset::Audacity; },
         [](const MenuEntry& bar) {
             EXPECT_EQ(shown_key(item(bar, CommandKind::SplitAtPlayhead)), "Ctrl+I");
             EXPECT_EQ(shown_key(item(bar, CommandKind::ImportAudio)), "Ctrl+Shift+I");
             EXPECT_EQ(shown_key(item(bar, CommandKind::SilenceSelection)), "Ctrl+L");
             EXPECT_EQ(shown_key(item(bar, CommandKind::ZoomToSelectionOrFit)), "Ctrl+E");
             EXPECT_EQ(shown_key(item(bar, CommandKind::ZoomFitAll)), "Ctrl+F");
             EXPECT_EQ(shown_key(item(bar, CommandKind::ExportMixM4a)), "");
             // ⌘2 is the shortcut handler's zoom-fit-all with this preset.
             EXPECT_EQ(shown_key(item(bar, CommandKind::ShowMasterBus)), "");
         }},
        {"Premiere keys: ⌥L belongs to the loop toggle",
         [](NativeMenuState& s) { s.keymap = KeymapPreset::Premiere; },
         [](const MenuEntry& bar) {
             EXPECT_EQ(shown_key(item(bar, CommandKind::SilenceSelection)), "");
             EXPECT_EQ(shown_key(item(bar, CommandKind::ZoomFitAll)), "");
             EXPECT_EQ(shown_key(item(bar, CommandKind::SplitAtPlayhead)), "Ctrl+K");
         }},
        {"Logic keys", [](NativeMenuState& s) { s.keymap = KeymapPreset::Logic; },
         [](const MenuEntry& bar) {
             EXPECT_EQ(shown_key(item(bar, CommandKind::SplitAtPlayhead)), "Ctrl+T");
             EXPECT_EQ(shown_key(item(bar, CommandKind::AddMarker)), "Ctrl+B");
             EXPECT_EQ(shown_key(item(bar, CommandKind::SilenceSelection)), "Alt+L");
             EXPECT_EQ(shown_key(item(bar, CommandKind::ShowMasterBus)), "Ctrl+2");
         }},
    };
    // Every case starts from the same rich state with Quillet keys. SCOPED_TRACE tags failures
    // inside the check, and the item helper's exceptions, with the case name.
    for (const Case& c : cases) {
        NativeMenuState s = rich_state(Language::English, KeymapPreset::Quillet);
        c.change(s);
        SCOPED_TRACE(c.name);
        c.check(*build(s));
    }
}

// The generation counts installs of the bar. An unchanged frame must not rebuild, and the
// dark-mode toggle must cause exactly one rebuild across the two frames that follow it.
TEST(MenuBar, TheFrameRebuildsOnlyWhenTheStateChanges) {
    testing::AppFixture f;
    f.frame();
    const auto after_first = native::installed_menu_generation();
    f.frame();
    EXPECT_EQ(native::installed_menu_generation(), after_first);
    run_command(*f.app, *f.gui, Command{CommandKind::ToggleDarkMode, 0});
    f.frame();
    f.frame();
    EXPECT_EQ(native::installed_menu_generation(), after_first + 1);
    const auto bar = native::installed_menu_bar();
    // The rebuilt bar reflects the toggle: dark mode is now checked.
    EXPECT_EQ(item(*bar, CommandKind::ToggleDarkMode).state, 1);
}

// A bar with the keys of a preset, nothing selected unless asked.
std::shared_ptr<const MenuEntry> bar_for(KeymapPreset preset, bool selection, bool can_undo) {
    NativeMenuState s = rich_state(Language::English, preset);
    s.has_selection = selection;
    s.can_undo = can_undo;
    return build(s);
}

// The parameters run ctrl, shift, alt, super, but Modifiers is filled in its own field order ctrl,
// alt, shift, super; keep that mapping when editing.
gui::KeyEvent key(char c, bool ctrl, bool shift = false, bool alt = false, bool super = false) {
    gui::KeyEvent e;
    e.key = gui::key_for_char(c);
    e.modifiers = {ctrl, alt, shift, super};
    return e;
}

// Each case gives a preset, the selection and undo flags, and the key event. menu_entry_for_key
// must match modifiers exactly and skip disabled items, leaving such keys to the shortcut handler.
TEST(MenuKeys, MatchingIsExactAndSkipsDisabledItems) {
    struct Case {
        const char* name;
        KeymapPreset preset;
        bool selection;
        bool can_undo;
        gui::KeyEvent event;
        // The picked item's id, or a standard kind as -1 - kind; 0 for none.
        long long expect;
    };
    gui::KeyEvent f11;
    f11.key = gui::Key::F11;
    gui::KeyEvent escape;
    escape.key = gui::Key::Escape;
    // Standard items are encoded as -1 - kind, so kind 0 becomes -1 and never collides with "none"
    // (0) or a positive item id.
    const Case cases[] = {
        {"Ctrl+N", KeymapPreset::Quillet, false, false, key('n', true), 100},
        {"Ctrl+Shift+N", KeymapPreset::Quillet, false, false, key('n', true, true), 101},
        {"an extra Alt matches nothing", KeymapPreset::Quillet, false, false,
         key('n', true, true, true), 0},
        {"Super is no Ctrl", KeymapPreset::Quillet, false, false,
         key('n', false, false, false, true), 0},
        {"upper-case key events are the same key", KeymapPreset::Quillet, false, false,
         key('N', true), 100},
        {"disabled Undo leaves the key alone", KeymapPreset::Quillet, false, false, key('z', true),
         0},
        {"enabled Undo", KeymapPreset::Quillet, false, true, key('z', true), 200},
        {"Alt+L silences the selection", KeymapPreset::Quillet, true, false,
         key('l', false, false, true), 312},
        {"Alt+L without a selection is left to the shortcuts", KeymapPreset::Quillet, false, false,
         key('l', false, false, true), 0},
        {"Alt+L with Premiere is left to the loop toggle", KeymapPreset::Premiere, true, false,
         key('l', false, false, true), 0},
        {"Ctrl+2 shows the master bus", KeymapPreset::Quillet, false, false, key('2', true), 301},
        {"Ctrl+2 with Audacity is left to zoom-fit-all", KeymapPreset::Audacity, false, false,
         key('2', true), 0},
        {"Ctrl+I with Audacity splits", KeymapPreset::Audacity, false, false, key('i', true), 209},
        {"Ctrl+= zooms in", KeymapPreset::Quillet, false, false, key('=', true), 500},
        {"Ctrl+\\ toggles the inspector", KeymapPreset::Quillet, false, false, key('\\', true),
         504},
        {"Ctrl+Q quits", KeymapPreset::Quillet, false, false, key('q', true),
         -1 - QL_MENU_STANDARD_QUIT},
        {"F11 is full screen", KeymapPreset::Quillet, false, false, f11,
         -1 - QL_MENU_STANDARD_FULL_SCREEN},
        {"a bare letter is no key equivalent", KeymapPreset::Quillet, false, false, key('n', false),
         0},
        {"Escape is no key equivalent", KeymapPreset::Quillet, false, false, escape, 0},
    };
    for (const Case& c : cases) {
        const auto bar = bar_for(c.preset, c.selection, c.can_undo);
        const MenuEntry* e = menu_entry_for_key(*bar, c.event);
        long long got = 0;
        // Applies the same encoding to the entry found, so item ids and standard kinds compare
        // against one number.
        if (e != nullptr)
            got = e->kind == MenuEntryKind::Item ? static_cast<long long>(e->id)
                                                 : -1 - static_cast<long long>(e->standard_kind);
        EXPECT_EQ(got, c.expect) << c.name;
    }
}

TEST(MenuKeys, AltGrAndLockKeysAreNoModifiers) {
    // AltGr is no Alt: AltGr+L types a character, it does not silence the
    // selection, whatever else is held. Alt+L does.
    gui::Modifiers ctrl_only;
    ctrl_only.ctrl = true;
    // Ctrl alone maps to the command bit that menu keys are declared with.
    EXPECT_EQ(menu_modifiers_of(ctrl_only), QL_MENU_COMMAND);

    // Selection on, so Alt+L's Silence item is enabled and only the AltGr flag decides the three
    // lookups.
    const auto bar = bar_for(KeymapPreset::Quillet, true, false);
    gui::KeyEvent l;
    l.key = gui::key_for_char('l');
    l.altgr = true;
    EXPECT_EQ(menu_entry_for_key(*bar, l), nullptr);
    // Alt together with AltGr still matches nothing; only after AltGr is cleared does Alt+L find
    // the item.
    l.modifiers.alt = true;
    EXPECT_EQ(menu_entry_for_key(*bar, l), nullptr);
    l.altgr = false;
    ASSERT_NE(menu_entry_for_key(*bar, l), nullptr);
}

// take_menu_key queues the matched item's id instead of running it, and the next frame carries it
// out.
TEST(MenuKeys, ATakenKeyQueuesItsItemForTheNextFrame) {
    testing::AppFixture f;
    f.frame();  // builds the menus: no tracks, no selection
    // Drains anything queued by the first frame, so the comparison below sees only this test's
    // keys.
    native::take_menu_actions();
    EXPECT_TRUE(take_menu_key(*f.gui, key('n', true, true)));
    // With no selection Cut is disabled, so the key is not taken and nothing is queued for it.
    EXPECT_FALSE(take_menu_key(*f.gui, key('x', true)));  // Cut is disabled
    // Only Ctrl+Shift+N's item is queued; draining here means the frame below runs just the second
    // press.
    EXPECT_EQ(native::take_menu_actions(), std::vector<std::uint32_t>{101});

    // The next frame runs the queued command: a new track.
    EXPECT_TRUE(take_menu_key(*f.gui, key('n', true, true)));
    f.frame();
    // One track, not two, because the first queued action was drained above.
    ASSERT_EQ(f.app->project.tracks.size(), 1u);
    EXPECT_EQ(f.app->project.tracks[0].name, "Audio 1");
}

// ---- walking the menu row from the keyboard ----

gui::KeyEvent named(gui::Key k, bool shift = false) {
    // A bare key with only Shift optionally held, as the walk tests need.
    gui::KeyEvent e;
    e.key = k;
    e.modifiers.shift = shift;
    return e;
}

// Three menus: A holds an item, a separator, a disabled item, an item and a
// submenu S (an item, a disabled one, an item); B one item; C only a
// separator and a disabled item.
std::shared_ptr<MenuEntry> walk_bar() {
    // Indices the stories use: in A, 0 a1, 1 separator, 2 disabled a2, 3 a3, 4 submenu S; in S, 0
    // s1, 1 disabled s2, 2 s3. C has nothing that can be highlighted.
    auto item = [](const char* title, std::uint32_t id, bool enabled = true) {
        MenuEntry e;
        e.kind = MenuEntryKind::Item;
        e.title = title;
        e.id = id;
        e.enabled = enabled;
        return e;
    };
    auto menu = [](const char* title, std::vector<MenuEntry> entries) {
        MenuEntry e;
        e.kind = MenuEntryKind::Submenu;
        e.title = title;
        e.entries = std::move(entries);
        return e;
    };
    MenuEntry separator;
    separator.kind = MenuEntryKind::Separator;
    auto bar = std::make_shared<MenuEntry>();
    bar->kind = MenuEntryKind::Submenu;
    bar->entries = {
        menu("A", {item("a1", 1), separator, item("a2", 2, false), item("a3", 3),
                   menu("S", {item("s1", 11), item("s2", 12, false), item("s3", 13)})}),
        menu("B", {item("b1", 21)}),
        menu("C", {separator, item("c1", 31, false)}),
    };
    return bar;
}

TEST(MenuWalk, KeysWalkTheRowAndItsMenus) {
    using gui::Key;
    // Each story starts a fresh walk, feeds its keys in order and checks the walk state and the
    // last step's result.
    struct Story {
        const char* name;
        bool locked;
        std::vector<gui::KeyEvent> keys;
        // After the last key.
        MenuWalk walk;
        bool taken;
        bool close;
        std::uint32_t picked;  // 0 for none
    };
    const gui::KeyEvent f10 = named(Key::F10), down = named(Key::Down), up = named(Key::Up),
                        left = named(Key::Left), right = named(Key::Right),
                        enter = named(Key::Enter), escape = named(Key::Escape),
                        space = named(gui::key_for_char(' ')),
                        letter = named(gui::key_for_char('a'));
    // Traces against walk_bar: Down from a1 skips the separator and a2 to a3 (path {3}); Up from
    // a1 wraps to S ({4}); in S, Down skips s2 to s3 ({4, 2}) and Enter picks id 13. A path entry
    // of -1 means nothing can be highlighted, as in C or in a locked submenu.
    const Story stories[] = {
        {"F10 opens the first menu at its first item", false, {f10}, {0, {0}, 0}, true, false, 0},
        {"Shift+F10 is no menu key", false, {named(Key::F10, true)}, {}, false, false, 0},
        {"other keys pass while no menu is open", false, {down}, {}, false, false, 0},
        {"Down skips separators and disabled items",
         false,
         {f10, down},
         {0, {3}, 0},
         true,
         false,
         0},
        {"Down reaches the submenu, then wraps",
         false,
         {f10, down, down, down},
         {0, {0}, 0},
         true,
         false,
         0},
        {"Up wraps to the last entry", false, {f10, up}, {0, {4}, 0}, true, false, 0},
        {"Right enters a submenu", false, {f10, up, right}, {0, {4, 0}, 0}, true, false, 0},
        {"in a submenu Down skips its disabled item",
         false,
         {f10, up, right, down},
         {0, {4, 2}, 0},
         true,
         false,
         0},
        {"Enter runs the item and closes",
         false,
         {f10, up, right, down, enter},
         {},
         true,
         true,
         13},
        {"Space runs the item as Enter does", false, {f10, down, space}, {}, true, true, 3},
        {"Enter on a submenu enters it", false, {f10, up, enter}, {0, {4, 0}, 0}, true, false, 0},
        {"Left leaves the submenu", false, {f10, up, right, left}, {0, {4}, 0}, true, false, 0},
        {"Escape leaves the submenu", false, {f10, up, right, escape}, {0, {4}, 0}, true, false, 0},
        {"Escape closes the menu", false, {f10, escape}, {}, true, true, 0},
        {"F10 closes the open menu", false, {f10, f10}, {}, true, true, 0},
        {"Right on an item walks the row", false, {f10, right}, {1, {0}, 1}, true, false, 0},
        {"Left wraps to the last menu, which has nothing to highlight",
         false,
         {f10, left},
         {2, {-1}, 2},
         true,
         false,
         0},
        {"Enter with nothing highlighted does nothing",
         false,
         {f10, left, enter},
         {2, {-1}, 2},
         true,
         false,
         0},
        {"any other key is the open menu's", false, {f10, letter}, {0, {0}, 0}, true, false, 0},
        {"locked items are passed over", true, {f10}, {0, {4}, 0}, true, false, 0},
        {"a locked item never runs", true, {f10, right, enter}, {0, {4, -1}, 0}, true, false, 0},
    };
    const auto bar = walk_bar();
    for (const Story& story : stories) {
        MenuWalk walk;
        MenuWalkStep step;
        // Only the step for the last key is kept; earlier steps matter only through the walk state
        // they leave.
        for (const gui::KeyEvent& k : story.keys)
            step = step_menu_walk(walk, *bar, k, story.locked);
        EXPECT_EQ(walk, story.walk) << story.name;
        EXPECT_EQ(step.taken, story.taken) << story.name;
        EXPECT_EQ(step.close, story.close) << story.name;
        // A missing pick reads as id 0, which no item in walk_bar uses.
        EXPECT_EQ(step.pick != nullptr ? step.pick->id : 0u, story.picked) << story.name;
    }

    // A menu the pointer opened: the first key highlights in it; a menu the
    // pointer switched to or closed ends the keys' highlight.
    MenuWalk walk;
    // The pointer opened menu B; the first Down then highlights its first item rather than being
    // passed on.
    follow_open_menu(walk, 1);
    EXPECT_TRUE(step_menu_walk(walk, *bar, down, false).taken);
    EXPECT_EQ(walk, (MenuWalk{1, {0}, -1}));
    // Reporting the same menu again keeps the highlight. Switching to menu A clears the path, and
    // -1 (no menu open) resets the walk entirely.
    follow_open_menu(walk, 1);
    EXPECT_EQ(walk.path, std::vector<int>{0});
    follow_open_menu(walk, 0);
    EXPECT_EQ(walk, (MenuWalk{0, {}, -1}));
    follow_open_menu(walk, -1);
    EXPECT_EQ(walk, MenuWalk{});
}

// Through the frames, as the event loop hands the keys over: F10 opens the
// application menu, Right the File menu, Down and Enter run New Audio Track;
// Escape closes what F10 opened.
TEST(MenuWalk, TheMenuRowOpensAndRunsFromTheKeyboard) {
    // Each press must be taken by the app and then gets a frame to act. Menu 0 is the application
    // menu and menu 1 the File menu, whose first item makes a new audio track.
    testing::AppFixture f;
    App& app = *f.app;
    f.frame();
    auto press = [&](gui::Key k) {
        EXPECT_EQ(take_app_key(app, *f.gui, named(k)), gui::KeyDisposition::Taken);
        f.frame();
    };
    press(gui::Key::F10);
    EXPECT_TRUE(f.gui->popup_open());
    EXPECT_EQ(menu_walk(*f.gui).menu, 0);
    press(gui::Key::Right);
    EXPECT_EQ(menu_walk(*f.gui).menu, 1);
    EXPECT_TRUE(f.gui->popup_open());
    press(gui::Key::Down);
    press(gui::Key::Enter);
    // The extra frame lets the action queued by Enter run and the popup close.
    f.frame();
    EXPECT_FALSE(f.gui->popup_open());
    ASSERT_EQ(app.project.tracks.size(), 1u);
    EXPECT_EQ(app.project.tracks[0].name, "Audio 1");

    press(gui::Key::F10);
    EXPECT_TRUE(f.gui->popup_open());
    press(gui::Key::Escape);
    f.frame();
    EXPECT_FALSE(f.gui->popup_open());
    // Closed, the keys are the shortcuts' again.
    EXPECT_EQ(take_app_key(app, *f.gui, named(gui::Key::Down)), gui::KeyDisposition::Pass);
}

// While the quick setup is open the menus still open, but none of their items
// runs: by click, by key equivalent or by walking.
TEST(MenuWalk, TheQuickSetupLocksTheItems) {
    // With the quick setup modal open, menu key equivalents and F10 pass untaken, so neither can
    // run an item.
    testing::AppFixture f;
    App& app = *f.app;
    run_command(app, *f.gui, Command{CommandKind::OpenQuickSetup, 0});
    f.frame();
    ASSERT_TRUE(app.pending_modal && std::holds_alternative<QuickSetupModal>(*app.pending_modal));
    EXPECT_EQ(take_app_key(app, *f.gui, key('n', true, true)), gui::KeyDisposition::Pass);
    EXPECT_EQ(take_app_key(app, *f.gui, named(gui::Key::F10)), gui::KeyDisposition::Pass);
    // A menu the pointer opened walks, and Enter runs nothing.
    menu_walk(*f.gui).open_request = 4;  // Generate
    f.frame();
    ASSERT_TRUE(f.gui->popup_open());
    // Keys inside a pointer-opened menu are still taken by the walk, but Enter picks nothing.
    // After two frames the action queue is empty and the modal is still open.
    for (gui::Key k : {gui::Key::Down, gui::Key::Enter, gui::Key::Enter})
        EXPECT_EQ(take_app_key(app, *f.gui, named(k)), gui::KeyDisposition::Taken);
    f.frame();
    f.frame();
    EXPECT_TRUE(native::take_menu_actions().empty());
    EXPECT_TRUE(app.pending_modal && std::holds_alternative<QuickSetupModal>(*app.pending_modal));
}

// Menu modifier bits rendered for Linux: the command bit reads Ctrl, the option bit Alt, the
// control bit Super. An empty key gives empty text whatever the modifiers.
TEST(MenuKeys, KeyTextsInLinuxForm) {
    struct Case {
        const char* key;
        std::int32_t modifiers;
        const char* text;
    };
    const Case cases[] = {
        {"n", QL_MENU_COMMAND, "Ctrl+N"},
        {"z", QL_MENU_COMMAND | QL_MENU_SHIFT, "Ctrl+Shift+Z"},
        {"l", QL_MENU_OPTION, "Alt+L"},
        {"h", QL_MENU_COMMAND | QL_MENU_OPTION, "Ctrl+Alt+H"},
        {"f", QL_MENU_COMMAND | QL_MENU_CONTROL, "Ctrl+Super+F"},
        {"=", QL_MENU_COMMAND, "Ctrl+="},
        {"\\", QL_MENU_COMMAND, "Ctrl+\\"},
        {",", QL_MENU_COMMAND, "Ctrl+,"},
        {"F11", 0, "F11"},
        {"", QL_MENU_COMMAND, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu_key_text(c.key, c.modifiers), c.text) << c.key;
    // NUL bytes are removed, not used as terminators: the four bytes "a\0b\0" become "ab".
    EXPECT_EQ(menu_c_string(std::string("a\0b\0", 4)), "ab");
}

TEST(MenuBarRow, ClicksAndPointingOpenAndSwitchMenus) {
    // Steps of one pointer story each: (pointer, expected menu to open, open after).
    struct Step {
        // Per step: the pointer as the toolkit reports it, the menu step_menu_bar asks to open (-1
        // for none), and the open menu it records afterwards.
        gui::MenuBarPointer pointer;
        int opens;
        int open_after;
    };
    struct Story {
        const char* name;
        std::vector<Step> steps;
    };
    // Fields in order: hovered title index (-1 for none), pressed this frame, released this frame,
    // button held, and whether a menu is shown.
    auto at = [](int hovered, bool pressed, bool released, bool down, bool shown) {
        return gui::MenuBarPointer{hovered, pressed, released, down, shown};
    };
    // Menus open on release, not on press. A press on the open title closes it, and hovering
    // switches menus only while one is shown and the button is up.
    const Story stories[] = {
        {"a click opens on release",
         {{at(2, true, false, true, false), -1, -1}, {at(2, false, true, false, false), 2, 2}}},
        {"pointing at another title switches",
         {{at(2, false, true, false, false), 2, 2},
          {at(3, false, false, false, true), 3, 3},
          {at(-1, false, false, false, true), -1, 3}}},
        {"a second click on the open title closes it",
         {{at(2, false, true, false, false), 2, 2},
          {at(2, true, false, true, true), -1, 2},
          // The toolkit closed the menu at the press.
          {at(2, false, true, false, false), -1, -1}}},
        {"a click on another title while one is open opens that one",
         {{at(1, false, true, false, false), 1, 1},
          {at(4, true, false, true, true), -1, 1},
          {at(4, false, true, false, false), 4, 4}}},
        {"picking an item closes the menu",
         {{at(0, false, true, false, false), 0, 0}, {at(-1, false, false, false, false), -1, -1}}},
        {"no switching while the button is down",
         {{at(0, false, true, false, false), 0, 0}, {at(1, false, false, true, true), -1, 0}}},
    };
    // Each story starts from a fresh MenuBarState, and the step counter tags failures with the
    // step's position.
    for (const Story& story : stories) {
        gui::MenuBarState state;
        int n = 0;
        for (const Step& s : story.steps) {
            EXPECT_EQ(gui::step_menu_bar(state, s.pointer), s.opens) << story.name << " " << n;
            EXPECT_EQ(state.open, s.open_after) << story.name << " " << n;
            ++n;
        }
    }
}

}  // namespace
}  // namespace quillet::ui
