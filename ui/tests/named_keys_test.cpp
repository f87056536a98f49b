// Keys named in the interface's texts: under every keymap preset and in every
// language, each key a menu item's title, a tooltip or a hint line names does
// what the text says. The key is read from the text as it is shown (Linux
// form) and looked up as a press in that preset's tables: first the menus' key
// equivalents, then the shortcut handler's sheet toggle and key tests, as the
// frame loop hands a press over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/native/au_host.hpp"
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/app/audio_system.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/chrome/transport_bar.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/dialogs/quick_setup.hpp"
#include "quillet/ui/dialogs/quick_setup_texts.hpp"
#include "quillet/ui/menus/menu_keys.hpp"
#include "quillet/ui/menus/native_menu.hpp"
#include "quillet/ui/shortcuts/shortcut_keys.hpp"
#include "quillet/ui/shortcuts/shortcut_texts.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/timeline/timeline_panel.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"

namespace quillet::ui {
namespace {

using A = ShortcutAction;
using native::MenuEntry;
using native::MenuEntryKind;

// The four presets that both table tests loop over, each against every language, so a text is
// checked under each keymap it can be shown with.
constexpr KeymapPreset kPresets[] = {KeymapPreset::Quillet, KeymapPreset::Premiere,
                                     KeymapPreset::Logic, KeymapPreset::Audacity};

// [SECTION] Reading keys out of a shown text

bool ascii_alnum(char c) {
    // ASCII only: every byte of a multi-byte UTF-8 sequence is 0x80 or above, so it never counts
    // here whether char is signed or not.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool starts_with(std::string_view s, std::size_t at, std::string_view word) {
    // When fewer than word.size() bytes remain, substr returns a shorter view and the comparison
    // fails; at equal to s.size() gives an empty view rather than throwing.
    return s.substr(at, word.size()) == word;
}
std::size_t utf8_length(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    // Reads the UTF-8 lead byte: below 0x80 is one byte, top bits 110 mean two, 1110 mean three,
    // and any other byte counts as four. For example, 0xC3 >> 5 is 6, so "é" (C3 A9) is two bytes.
    return b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
}
char32_t code_point_at(std::string_view s, std::size_t at) {
    // Clamps the length to what is left of s, so a sequence cut off at the end never reads past
    // the view.
    const std::size_t n = std::min(utf8_length(s[at]), s.size() - at);
    const auto b0 = static_cast<unsigned char>(s[at]);
    // The lead byte keeps only its payload bits, and each continuation byte adds six more. For
    // "é": (0xC3 & 0x1F) = 3, then (3 << 6) | (0xA9 & 0x3F) = 0xE9.
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    return cp;
}
// What joins a letter into a word instead of ending it: letters and digits of
// the Latin script (Vietnamese "Tách" is no key "T"), and "-", "+", "_"
// ("ITU-R", "3-Track"). The letters of the other scripts do not: Korean and
// Japanese attach their particles to a key ("R을").
bool joins(char32_t c) {
    // The Latin-1 Supplement and Latin Extended-A/B range leaves out U+00D7 and U+00F7, the
    // multiplication and division signs. Combining diacritics (U+0300–U+036F) also join, so a
    // decomposed accent keeps its letter inside the word. Hangul, kana and CJK fall outside every
    // range, so "R을" leaves R free.
    return (c < 0x80 && (ascii_alnum(static_cast<char>(c)) || c == '-' || c == '+' || c == '_')) ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x1E00 && c <= 0x1EFF);
}

// Prefixes are matched in any order and may repeat, because the loops that use them rescan until
// none matches; "Shift+Ctrl+E" reads the same as "Ctrl+Shift+E".
constexpr std::string_view kModifierNames[] = {"Ctrl+", "Shift+", "Alt+", "Super+"};
// Names accepted after a modifier. Standing alone, only the four names listed in the loop further
// down are read, so a bare "Left" or "Delete" in prose is never taken for a key.
constexpr std::string_view kKeyNames[] = {"Space", "Home", "Enter", "Esc",       "Left",  "Right",
                                          "Up",    "Down", "End",   "Backspace", "Delete"};

// The keys a shown text names, in order: modifier combinations ("Ctrl+Shift+E",
// "Ctrl+,"), the names Space, Home, Enter and Esc, single capital letters and
// "?" standing alone ("(A)", "S: Split", "Q/W", "press R", "R을"), and digits
// alone in brackets ("(1)"). Languages that attach particles to a word may
// follow a key with their own letters.
std::vector<std::string> keys_named_in(std::string_view s) {
    std::vector<std::string> keys;
    std::size_t i = 0;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte of the previous code point,
    // then asks whether that code point joins. Position 0 is always free.
    auto free_before = [&](std::size_t at) {
        if (at == 0)
            return true;
        std::size_t start = at - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        return !joins(code_point_at(s, start));
    };
    // The end of the text counts as a free boundary, so a key that ends the text is still read.
    auto free_after = [&](std::size_t at) {
        return at >= s.size() || !joins(code_point_at(s, at));
    };
    while (i < s.size()) {
        // A position inside a word is skipped one whole code point at a time. In "ITU-R" the "R"
        // follows "-", which joins, so no key is read there.
        if (!free_before(i)) {
            i += utf8_length(s[i]);
            continue;
        }
        // A modifier combination and its key.
        std::size_t j = i;
        // Consumes a run of modifier prefixes. Each pass tries every name, and the loop stops only
        // after a pass that matches none.
        for (bool more = true; more;) {
            more = false;
            for (std::string_view m : kModifierNames) {
                if (starts_with(s, j, m)) {
                    j += m.size();
                    more = true;
                }
            }
        }
        // A key needs at least one modifier and a byte after it. By default the key is that single
        // code point, without any boundary check: "Ctrl+," yields ",", and "Ctrl+P: Plugins"
        // yields "Ctrl+P". A trailing "Ctrl+" with nothing after it falls through to the checks
        // below.
        if (j > i && j < s.size()) {
            std::size_t end = j + utf8_length(s[j]);
            // Widens the key to a whole name only when the name ends at a free boundary, so
            // "Ctrl+Home" is read whole.
            for (std::string_view name : kKeyNames) {
                if (starts_with(s, j, name) && free_after(j + name.size()))
                    end = j + name.size();
            }
            // The key keeps its modifiers in the stored string; "Ctrl+T 分割" stores "Ctrl+T".
            keys.emplace_back(s.substr(i, end - i));
            i = end;
            continue;
        }
        bool named = false;
        // A standalone name must end at a free boundary. "Spaces" is not read, but "Space를" is,
        // because Hangul does not join.
        for (std::string_view name : {"Space", "Home", "Enter", "Esc"}) {
            if (starts_with(s, i, name) && free_after(i + name.size())) {
                keys.emplace_back(name);
                i += name.size();
                named = true;
                break;
            }
        }
        if (named)
            continue;
        const char c = s[i];
        // Only a capital letter or "?" followed by a free boundary counts; free_before was already
        // checked at the top. In "Q/W" both letters are read, since "/" does not join.
        if (((c >= 'A' && c <= 'Z') || c == '?') && free_after(i + 1)) {
            keys.emplace_back(1, c);
        } else if (c >= '0' && c <= '9' && i > 0 && s[i - 1] == '(' && i + 1 < s.size() &&
                   s[i + 1] == ')') {
            keys.emplace_back(1, c);
        }
        // Moves on by one code point; for an ASCII byte that is one step.
        i += utf8_length(c);
    }
    return keys;
}

// The press a key in Linux form stands for, on a US layout.
gui::KeyEvent press_of(std::string_view key) {
    // A key that matches nothing below keeps the KeyEvent's default key.
    gui::KeyEvent e;
    for (bool more = true; more;) {
        more = false;
        for (std::string_view m : kModifierNames) {
            // The size check leaves at least one byte after the prefix, so a key made only of a
            // modifier, such as "Shift+", is not stripped to nothing.
            if (key.size() > m.size() && key.substr(0, m.size()) == m) {
                e.modifiers.ctrl |= m == "Ctrl+";
                e.modifiers.shift |= m == "Shift+";
                e.modifiers.alt |= m == "Alt+";
                e.modifiers.super |= m == "Super+";
                key.remove_prefix(m.size());
                more = true;
            }
        }
    }
    if (key == "Space") {
        e.key = gui::key_for_char(' ');
    } else if (key == "Home") {
        e.key = gui::Key::Home;
    } else if (key == "Enter") {
        e.key = gui::Key::Enter;
    } else if (key == "Esc") {
        e.key = gui::Key::Escape;
    } else if (key == "?") {
        e.key = gui::key_for_char('/');
        e.modifiers.shift = true;
    } else if (key.size() == 1) {
        // Capital letters and single symbols such as "," or "/" get no Shift added: a capital
        // names the key, not a shifted press.
        e.key = gui::key_for_char(key[0]);
    }
    return e;
}

// [SECTION] What a press does under a preset

struct Outcome {
    // Left empty when the matched entry is not an Item or when command_for_menu_id gives none. The
    // search still ends at that entry.
    std::optional<Command> command;  // a menu item's
    // Set for any matched entry, so failure messages can quote the item's title.
    std::string item_title;
    bool sheet = false;  // the handler's sheet toggle
    // The first key test that matches in the handler's tables, used only when neither the menus
    // nor the sheet toggle take the press.
    std::optional<ShortcutAction> action;
};

// A state that enables every item the keys could reach.
NativeMenuState menu_state(KeymapPreset keymap, Language language) {
    NativeMenuState s;
    s.language = language;
    s.keymap = keymap;
    s.marker_count = 2;
    s.can_undo = true;
    s.can_redo = true;
    s.has_selection = true;
    s.has_tracks = true;
    s.has_noise_profile = true;
    return s;
}

// Follows the order in which a frame hands a press over: the first stage that takes it returns at
// once. A key claimed by a menu item therefore never reaches the sheet toggle or the key tests.
Outcome outcome_of(const MenuEntry& bar, KeymapPreset preset, const gui::KeyEvent& press) {
    Outcome o;
    if (const MenuEntry* entry = menu_entry_for_key(bar, press)) {
        if (entry->kind == MenuEntryKind::Item)
            o.command = command_for_menu_id(entry->id);
        o.item_title = entry->title;
        return o;
    }
    if (is_sheet_toggle(press)) {
        o.sheet = true;
        return o;
    }
    // first_key_test_match takes a span of presses; this check always passes a sequence of exactly
    // one.
    if (const auto match = first_key_test_match(preset, std::span(&press, 1)))
        o.action = match->action;
    return o;
}

// Used only in failure messages. The action kind and tool are printed as their integer values.
std::string describe(const Outcome& o) {
    if (o.command)
        return "the menu item \"" + o.item_title + "\"";
    if (o.sheet)
        return "the sheet toggle";
    if (o.action)
        return "shortcut action " + std::to_string(static_cast<int>(o.action->kind)) + " (flag " +
               std::to_string(o.action->flag) + ", tool " +
               std::to_string(static_cast<int>(o.action->tool)) + ")";
    return "nothing";
}

// What a text says a key does: the menu command or the shortcut action that
// does it (with the payload that matters).
struct Does {
    // Appears in failure messages only.
    std::string_view name;
    // An unset field places no demand, except that an unset command fails whenever a menu item
    // takes the key.
    std::optional<CommandKind> command = std::nullopt;
    std::optional<A::Kind> action = std::nullopt;
    std::optional<bool> flag = std::nullopt;
    std::optional<ToolMode> tool = std::nullopt;
    // True only for texts whose key should reach the handler's sheet toggle.
    bool sheet = false;
};

// The outcome decides which field is compared. For example, kPlay has no command, so it fails if
// Space lands on a menu item. kAnyTrimStart accepts TrimStart with either flag, while kTrimStart
// requires false.
bool done_by(const Does& d, const Outcome& o) {
    if (o.command)
        return d.command == o.command->kind;
    if (o.sheet)
        return d.sheet;
    if (!o.action)
        return false;
    const ShortcutAction& a = *o.action;
    return d.action == a.kind && (!d.flag || a.flag == *d.flag) && (!d.tool || a.tool == *d.tool);
}

using CK = CommandKind;
const Does kPlay{"play", {}, A::TogglePlay};
const Does kRecord{"record", {}, A::ToggleRecord};
const Does kGoToStart{"go to start", {}, A::GoToStart};
const Does kToggleLoop{"toggle loop", {}, A::ToggleLoop};
// Entries that set both a command and an action pass either way: through a menu item with that
// command or through the handler's action.
const Does kSplit{"split", CK::SplitAtPlayhead, A::SplitAtPlayhead};
// Trims as the Edit menu's items do, without ripple.
const Does kTrimStart{"trim start", CK::TrimStartToPlayhead, A::TrimStart, false};
const Does kTrimEnd{"trim end", CK::TrimEndToPlayhead, A::TrimEnd, false};
// Trims, with or without ripple as the preset has it.
const Does kAnyTrimStart{"trim start", {}, A::TrimStart};
const Does kAnyTrimEnd{"trim end", {}, A::TrimEnd};
const Does kRippleTrimStart{"ripple trim start", {}, A::TrimStart, true};
const Does kRippleTrimEnd{"ripple trim end", {}, A::TrimEnd, true};
const Does kMarkIn{"mark in", {}, A::MarkIn};
const Does kMarkOut{"mark out", {}, A::MarkOut};
const Does kFadeIn{"fade in", CK::QuickFadeIn, A::QuickFadeIn};
const Does kFadeOut{"fade out", CK::QuickFadeOut, A::QuickFadeOut};
const Does kMarker{"add marker", CK::AddMarker, A::AddMarker};
const Does kAutomation{"volume automation", CK::ToggleVolumeAutomation, A::ToggleVolumeAutomation};
const Does kZoomToSelection{"zoom to selection", CK::ZoomToSelectionOrFit, A::ZoomToSelection};
const Does kFitAll{"zoom fit all", CK::ZoomFitAll, A::ZoomFitAll};
const Does kFollowPlayhead{"auto-scroll", CK::ToggleAutoScroll, A::ToggleAutoScroll};
const Does kSnap{"magnetic snap", CK::ToggleSmartSnap, A::ToggleSmartSnap};
const Does kSelectTool{"select tool", {}, A::SetTool, {}, ToolMode::Select};
const Does kMoveTool{"move tool", {}, A::SetTool, {}, ToolMode::Move};
const Does kRazorTool{"razor tool", {}, A::SetTool, {}, ToolMode::Razor};
const Does kNewTrack{"new track", CK::NewAudioTrack, A::NewTrack};
const Does kUndo{"undo", CK::Undo, A::Undo};
const Does kRedo{"redo", CK::Redo, A::Redo};
const Does kInspector{"toggle inspector", CK::ToggleInspector, A::ToggleInspector};
const Does kAudioDevices{"audio devices", CK::OpenAudioDevices, A::OpenAudioDevices};
const Does kPlugins{"plug-in browser", CK::OpenAudioUnits, A::OpenAudioUnits};
// There is no action, so only a menu item with this command or the handler's sheet toggle
// satisfies it.
const Does kSheet{"shortcut sheet", CK::ToggleShortcutSheet, {}, {}, {}, true};
const Does kExportWav24{"export WAV 24-bit", CK::ExportMixWav24, A::ExportWav24};
const Does kImport{"import", CK::ImportAudio, A::ImportAudio};
const Does kSilence{"silence", CK::SilenceSelection, A::SilenceSelection};
const Does kMute{"mute", {}, A::ToggleMute};
const Does kSolo{"solo", {}, A::ToggleSolo};
const Does kMasterTab{"master bus tab", CK::ShowMasterBus, A::ShowInspectorTab};
const Does kShuttleBack{"shuttle back", {}, A::ShuttleBack};
const Does kStop{"stop", {}, A::Stop};
const Does kShuttleForward{"shuttle forward", {}, A::ShuttleForward};

// Checks every key the text names against what it should do, in order.
void expect_keys_do(const MenuEntry& bar, KeymapPreset preset, const std::string& shown,
                    const std::vector<Does>& expected, const std::string& where) {
    const std::vector<std::string> keys = keys_named_in(shown);
    // ASSERT returns from this function on a count mismatch, so keys are never paired with the
    // wrong expectations.
    ASSERT_EQ(keys.size(), expected.size()) << where << ": keys named in \"" << shown << "\"";
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // The kth key read from the text is checked against the kth expectation, so the order in
        // each list must follow the text.
        const Outcome o = outcome_of(bar, preset, press_of(keys[k]));
        EXPECT_TRUE(done_by(expected[k], o))
            << where << ": \"" << keys[k] << "\" in \"" << shown << "\" should " << expected[k].name
            << ", but does " << describe(o);
    }
}

// build_native_menu installs the bar as a side effect, and the bar is read back only afterwards.
// Each call therefore reflects the given preset and language.
std::shared_ptr<const MenuEntry> built_menu(KeymapPreset preset, Language l) {
    build_native_menu(menu_state(preset, l));
    return native::installed_menu_bar();
}

// [SECTION] Menu items

// An item's title that ends in a bracketed key ("… (A)", "… (Shift+Q)") names
// a key that does the item's own command. The keys are read in every language.
const Does* does_command(CommandKind kind) {
    // These are the only commands a bracketed key may name. Any other command with a bracketed key
    // fails at the ASSERT_NE in the test.
    static const Does* const kAll[] = {&kTrimStart,  &kTrimEnd,         &kFadeIn, &kFadeOut,
                                       &kAutomation, &kZoomToSelection, &kSnap,   &kFollowPlayhead,
                                       &kSplit,      &kMarker,          &kFitAll};
    for (const Does* d : kAll) {
        if (d->command == kind)
            return d;
    }
    return nullptr;
}

// Depth-first: submenus are entered, items are visited, and entries of any other kind are skipped.
void walk_items(const MenuEntry& menu, const std::function<void(const MenuEntry&)>& visit) {
    for (const MenuEntry& e : menu.entries) {
        if (e.kind == MenuEntryKind::Submenu)
            walk_items(e, visit);
        else if (e.kind == MenuEntryKind::Item)
            visit(e);
    }
}

TEST(NamedKeys, MenuItemsNameKeysThatDoTheirOwnCommand) {
    for (KeymapPreset preset : kPresets) {
        for (Language l : kAllLanguages) {
            const auto bar = built_menu(preset, l);
            const std::string where =
                std::string(keymap_display_name(preset)) + ", " + std::string(language_code(l));
            int named = 0;
            walk_items(*bar, [&](const MenuEntry& item) {
                std::string_view title = item.title;
                // Removes a trailing ellipsis (three bytes in UTF-8), so "Export (Shift+E)…" still
                // ends in ")".
                if (title.ends_with("…"))
                    title.remove_suffix(std::string_view("…").size());
                if (!title.ends_with(")"))
                    return;
                // rfind takes the last bracket, so an earlier bracketed phrase in a title is
                // ignored.
                const std::size_t open = title.rfind('(');
                if (open == std::string_view::npos)
                    return;
                // Subtracting 2 drops the "(" and the ")". For "… (A)" with "(" at size − 3, the
                // view is just "A".
                const std::string_view inside = title.substr(open + 1, title.size() - open - 2);
                const std::vector<std::string> keys = keys_named_in(inside);
                // Only a bracket that holds one key and nothing else names one.
                if (keys.size() != 1 || keys[0] != inside)
                    return;
                ++named;
                const auto command = command_for_menu_id(item.id);
                // Inside the lambda, ASSERT returns only from the visit of this item; the walk
                // goes on with the next one.
                ASSERT_TRUE(command) << item.title;
                const Does* does = does_command(command->kind);
                ASSERT_NE(does, nullptr) << where << ": \"" << item.title << "\" names a key";
                expect_keys_do(*bar, preset, std::string(inside), {*does},
                               where + ", menu item \"" + item.title + "\"");
            });
            // Trim start and end, the two quick fades, volume automation, zoom
            // to selection, auto-scroll and the magnetic snap.
            EXPECT_EQ(named, 8) << where;
        }
    }
}

// [SECTION] Tooltips and hint lines

struct ShownText {
    std::string_view name;
    // Already in Linux key form, as a user of this language and preset sees it.
    std::function<std::string(Language, KeymapPreset)> shown;
    // What the named keys do, in order; none when the text is never shown
    // under the preset.
    std::function<std::optional<std::vector<Does>>(KeymapPreset)> expected;
};

// Captures the LocalizedText by reference, so the text must outlive the returned function.
std::function<std::string(Language, KeymapPreset)> fixed(const LocalizedText& text) {
    return [&text](Language l, KeymapPreset) { return linux_key_text(text(l)); };
}
std::function<std::optional<std::vector<Does>>(KeymapPreset)> always(std::vector<Does> does) {
    // Copies the list into the closure; every preset gets the same expectations.
    return [does](KeymapPreset) { return std::optional(does); };
}

const std::vector<ShownText>& shown_texts() {
    // Built once, on the first call, and shared by every preset and language pass.
    static const std::vector<ShownText> kTexts = {
        // Tooltips of the timeline's header, track headers, footer and top bar.
        {"add track tooltip", fixed(texts::kAddNewTrackHover), always({kNewTrack})},
        {"fit tooltip", fixed(texts::kZoomFitAllHover), always({kFitAll})},
        {"magnet on tooltip", fixed(texts::kMagnetOnHover), always({kSnap})},
        {"magnet off tooltip", fixed(texts::kMagnetOffHover), always({kSnap})},
        {"automation tooltip", fixed(texts::kAutomationHover), always({kAutomation})},
        {"automation keyframes tooltip", fixed(texts::kAutomationActiveHover),
         always({kAutomation})},
        {"select tool tooltip", fixed(texts::kToolSelectHover), always({kSelectTool})},
        {"move tool tooltip", fixed(texts::kToolMoveHover), always({kMoveTool})},
        {"razor tool tooltip", fixed(texts::kToolRazorHover), always({kRazorTool})},
        {"rewind tooltip", fixed(texts::kRewindHover), always({kGoToStart})},
        {"play tooltip", fixed(texts::kPlayPauseHover), always({kPlay})},
        {"record tooltip", fixed(texts::kRecordHover), always({kRecord})},
        {"loop tooltip", [](Language l, KeymapPreset p) { return loop_button_hover(l, p); },
         always({kToggleLoop})},
        {"footer tooltip", fixed(texts::kFooterHover), always({kFitAll})},
        {"undo tooltip", fixed(texts::kUndoHover), always({kUndo})},
        {"redo tooltip", fixed(texts::kRedoHover), always({kRedo})},
        {"inspector tooltip", fixed(texts::kInspectorHover), always({kInspector})},
        {"devices tooltip",
         [](Language l, KeymapPreset) {
             // Fills the text's placeholder with the audio system's name before the keys are read.
             return linux_key_text(texts::kDeviceSwitchHover.format(l, kAudioSystemName));
         },
         always({kAudioDevices})},
        {"plug-ins tooltip",
         [](Language l, KeymapPreset) {
             return linux_key_text(texts::kAudioUnitsHover.format(l, native::kPluginFormatName));
         },
         always({kPlugins})},
        {"device menu's settings entry", fixed(texts::kDeviceSettingsEntry),
         always({kAudioDevices})},
        // The status bar's sheet button and its tooltip.
        {"shortcuts button", fixed(texts::kShortcutsButton), always({kSheet})},
        {"active keymap tooltip",
         [](Language l, KeymapPreset p) {
             // The text names both "?" and "Ctrl+/", and each must reach the sheet.
             return linux_key_text(texts::kActiveKeymapHover.format(l, keymap_display_name(p)));
         },
         always({kSheet, kSheet})},
        // Hint lines.
        {"empty timeline hint",
         [](Language l, KeymapPreset p) { return empty_timeline_hint(l, p); },
         [](KeymapPreset p) {
             // Listed in the order the hint names them. Logic's hint names no mark keys, so those
             // two are added only for the other presets.
             std::vector<Does> does{kPlay, kSplit, kAnyTrimStart, kAnyTrimEnd};
             if (p != KeymapPreset::Logic) {
                 does.push_back(kMarkIn);
                 does.push_back(kMarkOut);
             }
             does.push_back(kPlugins);
             does.push_back(kSheet);
             return std::optional(does);
         }},
        {"mark in status",
         [](Language l, KeymapPreset) {
             // A fixed time fills the placeholder; its digits are not bracketed, so no key is read
             // from them.
             return linux_key_text(texts::kSetMarkIn.format(l, "00:01.000"));
         },
         // Shown after a mark-in key, which Logic Pro has not.
         [](KeymapPreset p) {
             // nullopt makes the test skip this text under Logic.
             return p == KeymapPreset::Logic ? std::nullopt
                                             : std::optional(std::vector<Does>{kMarkOut});
         }},
        {"demo loaded status", fixed(texts::kDemoLoaded), always({kPlay})},
        {"quick setup demo card", fixed(texts::kQsDemoText), always({kPlay})},
        {"quick setup blank card", fixed(texts::kQsBlankText), always({kRecord})},
        {"quick setup ready status", fixed(texts::kQsReady), always({kRecord})},
        {"quick setup shortcut pairs",
         [](Language l, KeymapPreset p) {
             std::string line;
             // Each pair becomes the key, a space, the label and two spaces, so every label ends
             // at a free boundary before the next key.
             for (const auto& [key, label] : quick_setup_shortcut_pairs(p, l))
                 line += linux_key_text(key) + " " + std::string(label) + "  ";
             return line;
         },
         always({kPlay, kSplit, kRecord, kUndo, kExportWav24})},
        {"keymap description",
         [](Language l, KeymapPreset p) { return linux_key_text(keymap_description(p, l)); },
         [](KeymapPreset p) {
             // Each list follows the order in which that preset's description names its keys.
             // default also catches any preset not listed.
             switch (p) {
                 case KeymapPreset::Premiere:
                     return std::optional(std::vector<Does>{kSelectTool, kRazorTool, kSplit,
                                                            kRippleTrimStart, kRippleTrimEnd,
                                                            kShuttleBack, kStop, kShuttleForward});
                 case KeymapPreset::Logic:
                     return std::optional(std::vector<Does>{kMute, kSolo, kToggleLoop, kSplit,
                                                            kInspector, kMasterTab});
                 case KeymapPreset::Audacity:
                     return std::optional(std::vector<Does>{kSplit, kImport, kMarker, kSilence,
                                                            kZoomToSelection, kFitAll});
                 case KeymapPreset::Quillet:
                 default:
                     return std::optional(std::vector<Does>{kSplit, kTrimStart, kTrimEnd, kMarkIn,
                                                            kMarkOut, kMarker, kToggleLoop});
             }
         }},
    };
    return kTexts;
}

TEST(NamedKeys, TooltipsAndHintLinesNameKeysThatDoWhatTheySay) {
    for (KeymapPreset preset : kPresets) {
        for (Language l : kAllLanguages) {
            const auto bar = built_menu(preset, l);
            for (const ShownText& text : shown_texts()) {
                // A text with no expectation under this preset is skipped.
                const auto expected = text.expected(preset);
                if (!expected)
                    continue;
                // The location string names the preset, the language and the text, so a failure
                // points to one shown string.
                expect_keys_do(*bar, preset, text.shown(l, preset), *expected,
                               std::string(keymap_display_name(preset)) + ", " +
                                   std::string(language_code(l)) + ", " + std::string(text.name));
            }
        }
    }
}

// The reader finds what the texts name, and only that.
TEST(NamedKeys, KeysAreReadAsShown) {
    struct Case {
        std::string_view text;
        std::vector<std::string> keys;
    };
    // The cases cover bracketed keys, modifier keys, "?", attached Korean particles, Vietnamese
    // words that begin with a capital, "ITU-R" and "1770-4", arrows between letters, and fullwidth
    // brackets.
    const Case cases[] = {
        {"Toggle Track Volume Automation (A)", {"A"}},
        {"Trim Clip Start to Playhead (Shift+Q)", {"Shift+Q"}},
        {"Space: Play/Pause  ·  S: Split  ·  Q/W: Trim  ·  Ctrl+P: Plugins  ·  ?: Shortcuts",
         {"Space", "S", "Q", "W", "Ctrl+P", "?"}},
        {"Active keymap: Premiere / Audition (press ? or Ctrl+/ to switch)", {"?", "Ctrl+/"}},
        {"Audio Devices Settings (Input / Output)…  Ctrl+,", {"Ctrl+,"}},
        {"Smart Magnetic Snap: ON (N · hold Alt while dragging to bypass)", {"N"}},
        {"ITU-R BS.1770-4 Loudness · Stems → WAV 24-bit (L → R)…", {"L", "R"}},
        {"3트랙 데모를 불러왔습니다. Space를 눌러 재생하세요.", {"Space"}},
        {"Smart Select — drag edges to Trim, or drag Playhead (1)", {"1"}},
        {"Space: Phát/Dừng  ·  S: Tách  ·  I/O: Vùng  ·  Bám từ tính: TẮT",
         {"Space", "S", "I", "O"}},
        {"Logic Pro / GarageBand 風（M ミュート・S ソロ・Ctrl+T 分割）", {"M", "S", "Ctrl+T"}},
    };
    // Both the keys and their order must match exactly.
    for (const Case& c : cases)
        EXPECT_EQ(keys_named_in(c.text), c.keys) << c.text;
}

}  // namespace
}  // namespace quillet::ui
