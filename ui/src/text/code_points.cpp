/*
 * Cuts UTF-8 text to a number of code points: code_point_prefix steps through the text by the
 * lengths base::decode_utf8 reports, and truncate_chars builds on it, adding an ellipsis only when
 * something was actually cut off.
 */
#include "quillet/ui/text/code_points.hpp"

#include <algorithm>

#include "quillet/base/utf8.hpp"

namespace quillet::ui {

std::string_view code_point_prefix(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    // Stops after n code points or at the end of the text, so a large n returns the whole text;
    // for "añb" with n = 2 it takes 1 byte for 'a' and 2 for 'ñ', giving "añ".
    for (std::size_t k = 0; k < n && i < text.size(); ++k) {
        // A byte that starts no valid sequence is one character.
        i += std::max<std::size_t>(base::decode_utf8(text, i).length, 1);
    }
    return text.substr(0, i);
}

std::string truncate_chars(std::string_view text, std::size_t n) {
    // n is raised to 1, so a cut text always keeps at least one character before the "…".
    n = std::max<std::size_t>(n, 1);
    const std::string_view head = code_point_prefix(text, n);
    if (head.size() == text.size())
        return std::string(text);
    std::string out(head);
    out += "…";
    return out;
}

}  // namespace quillet::ui
