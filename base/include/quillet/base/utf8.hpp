// UTF-8 text from outside (file names, plug-in and device texts, preference
// files, names users type): checking it, repairing it, counting and cutting it
// without splitting a character, and trimming Unicode white space. Valid means
// strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet::base {

// One character read from UTF-8 text. `length` is 0 when the bytes at that
// position start no valid sequence; `code_point` is then 0.
struct Utf8Char {
    char32_t code_point = 0;
    std::size_t length = 0;
};

// The character that starts at text[at] (at < text.size()).
Utf8Char decode_utf8(std::string_view text, std::size_t at) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

// `text` with every byte that starts no valid sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF, no surrogate).
void append_utf8(std::string& out, char32_t code_point);

// The number of characters of valid `text`; a byte that starts no valid
// sequence counts as one.
std::size_t count_code_points(std::string_view text);

// The longest start of valid `text` of at most `max_bytes` bytes that ends
// between two characters.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes);

// The White_Space property of Unicode (tabs and line breaks, the space, the
// no-break and ideographic spaces...).
bool is_unicode_white_space(char32_t code_point);

// `text` lower-cased by Unicode's simple case mapping, one code point at a time
// and the same whatever the locale ("ÉCOLE" → "école", "ΣΟΦΊΑ" → "σοφία"). Bytes
// that start no valid sequence are kept as they are.
std::string to_lower_utf8(std::string_view text);
// The same into `out` (cleared first), reusing its storage.
void to_lower_utf8(std::string_view text, std::string& out);

// `text` without the Unicode white space at both ends. Bytes that start no
// valid sequence are not white space and stay.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace quillet::base
