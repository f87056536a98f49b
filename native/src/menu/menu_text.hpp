// Texts arriving through the C interface.
#pragma once

#include <string>

namespace quillet::native {

// The NUL-terminated UTF-8 text; the empty text for a null pointer or for bytes
// that are not valid UTF-8 (overlong forms, surrogates and code points above
// U+10FFFF included).
std::string menu_text(const char* text);

}  // namespace quillet::native
