// Fitting one line of text into a width.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/gui/font.hpp"

namespace quillet::gui {

class Gui;

// The longest prefix of `text` (whole UTF-8 characters) followed by "…" whose
// width fits `width`; the text itself when it fits; "…" alone when nothing else does.
std::string elide_with(std::string_view text, float width,
                       const std::function<float(std::string_view)>& measure);
std::string elide_to_width(const Gui& gui, std::string_view text, FontId font, float width);

// The text broken into lines that fit `width`: at spaces (which are dropped at
// the break), between two characters of the East Asian scripts (written
// without spaces) except before closing punctuation (。、」）！？ and the like,
// which stays at the end of the line it closes), and within a word only when
// the word alone is too wide. Line breaks in the text are kept.
std::vector<std::string> wrap_to_width(std::string_view text, float width,
                                       const std::function<float(std::string_view)>& measure);

}  // namespace quillet::gui
