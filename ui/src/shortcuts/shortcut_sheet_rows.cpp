// The rows of the cheat sheet, per keymap preset and section. Each row does
// what it says under its preset: the shortcuts' key tests and the menus' key
// equivalents of that preset (a test holds every row to it).
#include <set>
#include <vector>

#include "quillet/native/au_host.hpp"
#include "quillet/ui/shortcuts/shortcut_sheet.hpp"
#include "quillet/ui/shortcuts/shortcut_texts.hpp"

namespace quillet::ui {
namespace {

using namespace texts;

// Builds a row with plain action text. Rows whose action needs the plugin format name set the
// third field instead and leave the action null.
constexpr SheetRow row(std::string_view keys, const LocalizedText& action) {
    return SheetRow{keys, &action, nullptr};
}

// [SECTION] Quillet Studio, and the sections the other presets share with it.

constexpr SheetRow kQuilletTransport[] = {
    row("Space", kRowPlayPause),
    row("⇧Space", kRowPlayFromSelection),
    row("R", kRowRecordMic),
    row("Enter / Home", kRowJumpToStart),
    row("⇧Enter / End", kRowJumpToEnd),
    row("← / →", kRowScrub),
    row(", / .", kRowClipEdge),
    row("[ / ]", kRowMarker),
    row("L  /  ⌘L", kRowLoop),
    row("N  /  F", kRowSnapFollow),
};
// Shared: kSections also uses this tracks section for the Premiere and Audacity presets.
constexpr SheetRow kQuilletTracks[] = {
    row("↑ / ↓", kRowSelectTrack), row("⌥M", kRowMute),
    row("⌥S", kRowSolo),           row("⌥R", kRowArm),
    row("⌥V", kRowCycleView),      row("A", kRowAutomation),
    row("⇧M", kRowMonoCheck),
};
constexpr SheetRow kQuilletEditing[] = {
    row("1 / 2 / 3", kRowToolsLettered),
    row("S  /  ⌘K", kRowSplit),
    row("Q  /  W", kRowTrim),
    row("I  /  O", kRowMarkInOut),
    row("X", kRowSelectClip),
    row("G  /  H", kRowFade),
    row("⌥L", kRowSilence),
    row("⌘← / ⌘→", kRowNudge),
    row("⌫  /  ⇧⌫", kRowDelete),
    row("M  /  ⌘B", kRowAddMarker),
    row("⌘Z / ⇧⌘Z", kRowUndoRedo),
    row("⌘C / ⌘X / ⌘V", kRowCopyCutPasteDup),
    row("⌘A / ⇧⌘A", kRowSelectAll),
};
// Also used by Premiere. The first row's text is filled in with the plugin format's name by
// sheet_row_action.
constexpr SheetRow kQuilletFiles[] = {
    SheetRow{"⌘P", nullptr, &kRowPluginBrowser},
    row("⌘1  /  ⌘2", kRowSwitchTab),
    row("⌘\\", kRowInspector),
    row("Z", kRowZoomSelectionFit),
    row("= / -  (⌘+ / ⌘-)", kRowZoomInOut),
    row("\\  /  ⇧Z  /  ⌘0", kRowZoomFitAll),
    row("⌘I  /  ⇧⌘N", kRowImportNewTrack),
    row("⌘E  /  ⇧⌘E", kRowExport),
    row("⌘S  /  ⇧⌘S", kRowSave),
};

// [SECTION] Premiere / Audition
// "⌥L" toggles the loop with this preset, so its editing section has no
// "⌥L" Silence Selection row (the menu gives Silence Selection no key either).

constexpr SheetRow kPremiereTransport[] = {
    row("Space", kRowPlayPause),
    row("J / K / L", kRowShuttle),
    row("⇧Space", kRowPlayFromSelection),
    row("R", kRowRecordMic),
    row("Enter / Home", kRowJumpToStart),
    row("⇧Enter / End", kRowJumpToEnd),
    row("← / →", kRowScrub),
    row(", / .", kRowClipEdge),
    row("[ / ]", kRowMarker),
    row("⌥L / ⌘L", kRowLoop),
    row("N  /  F", kRowSnapFollow),
};
// Premiere's trim keys ripple, and the shifted keys trim without rippling, so its editing section
// lists both.
constexpr SheetRow kPremiereEditing[] = {
    row("V / 2 / C", kRowTools),    row("⌘K  /  S", kRowSplit),
    row("Q  /  W", kRowRippleTrim), row("⇧Q / ⇧W", kRowNonRippleTrim),
    row("I  /  O", kRowMarkInOut),  row("X", kRowSelectClip),
    row("G  /  H", kRowFade),       row("⌘← / ⌘→", kRowNudge),
    row("⌫  /  ⇧⌫", kRowDelete),    row("M  /  ⌘B", kRowAddMarker),
    row("⌘Z / ⇧⌘Z", kRowUndoRedo),  row("⌘C / ⌘X / ⌘V", kRowCopyCutPasteDup),
};

// [SECTION] Logic Pro

constexpr SheetRow kLogicTransport[] = {
    row("Space", kRowPlayPause),
    row("⇧Space", kRowPlayFromSelection),
    row("R", kRowRecordMic),
    row("Enter / Home", kRowJumpToStart),
    row("⇧Enter / End", kRowJumpToEnd),
    row("← / →", kRowScrub),
    row(", / .", kRowClipEdge),
    row("[ / ]", kRowMarker),
    row("C  /  ⌘L", kRowCycle),
    row("N  /  F", kRowSnapFollow),
};
// Logic adds bare M and S for mute and solo, and X to focus the master.
constexpr SheetRow kLogicTracks[] = {
    row("↑ / ↓", kRowSelectTrack), row("M  /  ⌥M", kRowMute),
    row("S  /  ⌥S", kRowSolo),     row("⌥R", kRowArm),
    row("⌥V", kRowCycleView),      row("A", kRowAutomation),
    row("⇧M", kRowMonoCheck),      row("X", kRowFocusMaster),
};
// Here ⌘D duplicates, so the clipboard row is the one without duplicate.
constexpr SheetRow kLogicEditing[] = {
    row("1 / 2 / 3", kRowTools),
    row("⌘T  /  ⌘K", kRowSplit),
    row("Q  /  W", kRowTrim),
    row("G  /  H", kRowFade),
    row("⌥L", kRowSilence),
    row("⌘← / ⌘→", kRowNudge),
    row("⌫  /  ⇧⌫", kRowDelete),
    row("⌘B  /  ⌥'", kRowAddMarker),
    row("⌘D", kRowDuplicate),
    row("⌘Z / ⇧⌘Z", kRowUndoRedo),
    row("⌘C / ⌘X / ⌘V", kRowCopyCutPaste),
    row("⌘A / ⇧⌘A", kRowSelectAll),
};
constexpr SheetRow kLogicFiles[] = {
    SheetRow{"⌘P", nullptr, &kRowPluginBrowser},
    row("I  /  ⌘\\", kRowInspector),
    row("⌘1  /  ⌘2", kRowSwitchTab),
    row("Z", kRowZoomSelectionFit),
    row("= / -", kRowZoomInOut),
    row("\\  /  ⇧Z  /  ⌘0", kRowZoomFitAll),
    row("⌘I  /  ⇧⌘N", kRowImportNewTrack),
    row("⌘E  /  ⇧⌘E", kRowExport),
    row("⌘S  /  ⇧⌘S", kRowSave),
};

// [SECTION] Audacity

constexpr SheetRow kAudacityTransport[] = {
    row("Space", kRowPlayPause),
    row("⇧Space", kRowPlayFromSelection),
    row("R", kRowRecordMic),
    row("J  /  K", kRowJumpStartEnd),
    row("Enter / Home", kRowJumpToStart),
    row("← / →", kRowScrub),
    row(", / .", kRowClipEdge),
    row("[ / ]", kRowMarker),
    row("L  /  ⇧L", kRowLoop),
    row("N  /  F", kRowSnapFollow),
};
// Audacity's tool keys are F1, F5 and 3, and ⌘L silences the selection.
constexpr SheetRow kAudacityEditing[] = {
    row("F1 / F5 / 3", kRowTools), row("⌘I  /  S", kRowSplit),
    row("Q  /  W", kRowTrim),      row("I  /  O", kRowMarkInOut),
    row("X", kRowSelectClip),      row("G  /  H", kRowFade),
    row("⌘L", kRowSilence),        row("⌘← / ⌘→", kRowNudge),
    row("⌫  /  ⇧⌫", kRowDelete),   row("⌘B  /  M", kRowAddMarker),
    row("⌘Z / ⇧⌘Z", kRowUndoRedo), row("⌘C / ⌘X / ⌘V", kRowCopyCutPasteDup),
};
// Audacity's zoom keys differ from the shared ones, export writes a WAV mixdown, and it alone
// lists a row for toggling the sheet.
constexpr SheetRow kAudacityFiles[] = {
    SheetRow{"⌘P", nullptr, &kRowPluginBrowser},
    row("⌘\\", kRowInspector),
    row("⌘1  /  ⌘3", kRowZoomInOut),
    row("⌘E  /  Z", kRowZoomSelectionFit),
    row("⌘F  /  ⌘0", kRowZoomFitAll),
    row("⇧⌘I  /  ⇧⌘N", kRowImportNewTrack),
    row("⇧⌘E", kRowExportWavMixdown),
    row("⌘S  /  ⇧⌘S", kRowSave),
    row("⌘/  /  ?", kRowToggleSheet),
};

using Sections = std::span<const SheetRow>[kSheetSections];

// Indexed by the preset's value and then by section number. The sections run transport, tracks,
// editing, files, which is the order the sheet's two columns draw them.
const Sections kSections[4] = {
    {kQuilletTransport, kQuilletTracks, kQuilletEditing, kQuilletFiles},
    {kPremiereTransport, kQuilletTracks, kPremiereEditing, kQuilletFiles},
    {kLogicTransport, kLogicTracks, kLogicEditing, kLogicFiles},
    {kAudacityTransport, kQuilletTracks, kAudacityEditing, kAudacityFiles},
};

}  // namespace

// A preset or section out of range gives an empty span, so that section draws its heading with no
// rows.
std::span<const SheetRow> sheet_rows(KeymapPreset preset, int section) {
    const auto p = static_cast<std::size_t>(preset);
    if (p >= 4 || section < 0 || section >= kSheetSections)
        return {};
    return kSections[p][section];
}

// Text filled with the plugin format name takes precedence. A row with neither kind of text gives
// an empty string.
std::string sheet_row_action(const SheetRow& row, Language language) {
    if (row.action_with_format != nullptr)
        return row.action_with_format->format(language, native::kPluginFormatName);
    return row.action != nullptr ? std::string((*row.action)(language)) : std::string();
}

std::span<const std::string_view> sheet_key_texts() {
    // Built once, on the first call: the key strings of every preset and section, with duplicates
    // removed, in std::set's byte order.
    static const std::vector<std::string_view> kAll = [] {
        std::set<std::string_view> keys;
        for (int p = 0; p < 4; ++p) {
            for (int s = 0; s < kSheetSections; ++s) {
                for (const SheetRow& r : sheet_rows(static_cast<KeymapPreset>(p), s))
                    keys.insert(r.keys);
            }
        }
        return std::vector<std::string_view>(keys.begin(), keys.end());
    }();
    // The span views the static vector, whose views point into the string literals of the tables
    // above, so it stays valid for the program's lifetime.
    return kAll;
}

}  // namespace quillet::ui
