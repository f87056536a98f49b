// The one open dialog of the application record; opening another replaces it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "quillet/ui/preferences.hpp"

namespace quillet::ui {

// The first-run and on-demand setup of language, theme and keymap.
struct QuickSetupModal {
    bool theme_at_open_dark = false;
    bool first_run = false;
    // Start the quick tour when the setup finishes (first run only).
    bool follow_tour = false;
    KeymapPreset keymap_at_open = KeymapPreset::Quillet;
    Language chosen_language = Language::Vietnamese;
    Language language_at_open = Language::Vietnamese;
    std::optional<Language> detected_language;
    std::uint8_t step = 0;
    friend bool operator==(const QuickSetupModal&, const QuickSetupModal&) = default;
};

// The keyboard shortcut cheat sheet.
struct ShortcutSheetModal {
    friend bool operator==(const ShortcutSheetModal&, const ShortcutSheetModal&) = default;
};

// Renaming a marker: a copy of its name, its id and its frame.
struct EditMarkerModal {
    std::string name;
    std::uint64_t marker_id = 0;
    std::uint64_t frame = 0;
    friend bool operator==(const EditMarkerModal&, const EditMarkerModal&) = default;
};

using PendingModal = std::variant<QuickSetupModal, ShortcutSheetModal, EditMarkerModal>;

}  // namespace quillet::ui
