// The fonts of each interface language, found through fontconfig.
//
// Every family starts with the interface face (Noto Sans, else what fontconfig
// offers for sans-serif; Noto Sans Mono for the monospace family), followed by
// faces for the symbols the text tables use that it lacks, then the East Asian
// face of the language. A collection such as Noto Sans CJK holds one face per
// language (its first is Japanese); fontconfig names the face for the language.
//
// The atlas is baked ahead of time, so the characters are listed: Latin with
// Vietnamese, Greek and Cyrillic, every character of the interface's texts in
// the language, and, for Japanese, Chinese and Korean, the characters of
// everyday text. The last set is large, so it is baked on a worker thread and
// swapped in when ready; the first frame already draws every interface text.
#pragma once

#include <optional>
#include <string>

#include "quillet/gui/font.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

// The characters of every interface text as shown in `language` (key glyphs
// already in their Linux form); every language when none.
std::u32string interface_codepoints(std::optional<Language> language);

struct FontPlan {
    gui::FontSetup now;
    // The complete set, when it holds more than `now`.
    std::optional<gui::FontSetup> later;
};

// The fonts for `language`; none installs what all five languages need (the
// quick setup shows them side by side).
FontPlan plan_fonts(std::optional<Language> language);

// Hands the plan to the toolkit, which keeps the fonts in force when the plan
// is unchanged.
void install_fonts(gui::Gui& gui, std::optional<Language> language);

}  // namespace quillet::ui
