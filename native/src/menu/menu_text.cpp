/*
 * Measures the C text with strlen, checks the bytes with base::is_valid_utf8, and copies them only
 * if they pass; otherwise an empty string comes back.
 */
#include "menu/menu_text.hpp"

#include <cstring>
#include <string_view>

#include "quillet/base/utf8.hpp"

namespace quillet::native {

std::string menu_text(const char* text) {
    if (text == nullptr)
        return {};
    const std::string_view s(text, std::strlen(text));
    if (!base::is_valid_utf8(s))
        return {};
    return std::string(s);
}

}  // namespace quillet::native
