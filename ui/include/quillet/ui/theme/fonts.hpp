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
#include <set>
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

// The fonts asked for: the interface language's (none: what all five need,
// for the quick setup, which shows them side by side), and the characters of
// the user's own texts (names of tracks, clips, markers, plug-ins and files,
// which may be in any script whatever the interface language) met so far
// without a glyph.
struct FontRequest {
    std::optional<Language> language;
    std::set<char32_t> user_glyphs;
};

// The fonts for `language`; with `user_glyphs`, each family also bakes those
// of them its faces leave out, from a face that has them (one of the
// family's own first, so a name keeps the interface's look where it can).
// The interface texts keep the plan they have without them.
FontPlan plan_fonts(std::optional<Language> language, const std::set<char32_t>& user_glyphs = {});

// Hands the plan to the toolkit, which keeps the fonts in force when the plan
// is unchanged.
void install_fonts(gui::Gui& gui, std::optional<Language> language);
// The same, remembering the language in `request` and baking its user glyphs.
void install_fonts(gui::Gui& gui, FontRequest& request, std::optional<Language> language);

// Adds the characters the frames drew without a glyph
// (`Gui::take_missing_glyphs`) to the request and installs the fonts again
// when one of them is new: the atlas is rebuilt only when new characters
// appear, never again for those no face can draw. True when it installed.
bool add_missing_glyphs(gui::Gui& gui, FontRequest& request);

}  // namespace quillet::ui
