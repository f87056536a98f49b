// Characters beyond U+FFFF through the toolkit's text fields.
//
// The toolkit is built with 16-bit characters: a text field turns every code
// point beyond U+FFFF (emoji, rare ideographs, historic scripts) into U+FFFD
// the moment it reads the text, a typed character or the clipboard, and writes
// that back into the name being edited. Text a user typed is data, so it must
// come out as it went in. Each such code point is therefore handed to the
// toolkit as a stand-in from the private use block U+E000..U+F8FF and turned
// back when the text leaves the toolkit. Code points of that block in the
// user's own text get stand-ins too, so a text that already holds one still
// comes back unchanged. The stand-ins draw as the font's replacement glyph: a
// placeholder on screen, never in the text.
//
// One table per toolkit context, on the interface thread, for the whole run:
// the same character always gets the same stand-in, so a field's text reads
// the same from frame to frame while the toolkit edits its own copy.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillet::gui {

class WideCharStandIns {
  public:
    static constexpr char32_t kFirst = 0xE000;
    static constexpr char32_t kLast = 0xF8FF;

    static bool is_stand_in(char32_t code_point) {
        return code_point >= kFirst && code_point <= kLast;
    }

    // `text` as the toolkit may hold it. Bytes that start no valid sequence
    // stay as they are. Once all 6,400 stand-ins are given out, a further new
    // character becomes U+FFFD, as the toolkit would make it.
    std::string to_toolkit(std::string_view text);
    // The text a user sees again: every stand-in given out becomes its
    // character; everything else stays as it is.
    std::string from_toolkit(std::string_view text) const;
    // Whether `text` holds anything `to_toolkit` would change.
    static bool needs_stand_ins(std::string_view text);

  private:
    std::vector<char32_t> originals_;  // the character of stand-in kFirst + i
    std::unordered_map<char32_t, char32_t> stand_in_of_;
};

}  // namespace quillet::gui
