// The shortcut cheat sheet: the body of the `ShortcutSheetModal` dialog. It
// switches the keymap preset, describes the active one in one line and lists
// its keys in four sections over two columns. The rows belong to the preset:
// every row does what it says under that preset's menu key equivalents and
// shortcuts. Keys texts are the same in every language and are shown in Linux
// form ("⇧⌘Z" reads "Ctrl+Shift+Z").
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/text/localized_text.hpp"

#include <optional>

#include "quillet/gui/geometry.hpp"

namespace quillet::gui {
class Gui;
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;
struct ThemePalette;

struct SheetRow {
    // Keys as designed, with the spacing around the slashes kept ("⌘/  /  ?").
    std::string_view keys;
    // The action text; rows that name the plug-in format use the template.
    const LocalizedText* action = nullptr;
    const LocalizedTemplate* action_with_format = nullptr;
};

inline constexpr int kSheetSections = 4;

// The rows of one of the four sections (0 to 3) under a preset.
std::span<const SheetRow> sheet_rows(KeymapPreset preset, int section);
// The action text of a row in the language.
std::string sheet_row_action(const SheetRow& row, Language language);
// Every keys text of every preset, for the font checks.
std::span<const std::string_view> sheet_key_texts();

// A preset chip clicked: an other preset becomes the active one, is written to
// keymap.txt and reported on the status line; the active one's chip does
// nothing. True when the preset changed.
bool choose_sheet_keymap(App& app, KeymapPreset preset);

// What the body shows, and what the user asked of it this frame: a chip of
// another preset (the body already draws that preset's rows) or the close
// button.
struct SheetView {
    Language language = Language::English;
    const ThemePalette* palette = nullptr;
    KeymapPreset active = KeymapPreset::Quillet;
};
struct SheetAnswer {
    std::optional<KeymapPreset> chosen;
    bool close = false;
};
// The dialog body; the modal layer carries out the answer (the chosen preset
// through `choose_sheet_keymap`).
SheetAnswer draw_shortcut_sheet(gui::Ui& ui, const SheetView& view);
// Where the preset's chip was drawn in the last frame that showed the sheet;
// none before (tests aim at it).
std::optional<gui::Rect> keymap_chip_rect(gui::Gui& gui, KeymapPreset preset);

}  // namespace quillet::ui
