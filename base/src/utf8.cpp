/*
 * UTF-8 helpers built on utf8proc: decode_utf8 reads one code point at a byte offset and gives its
 * byte length, with length 0 for a byte that starts no valid sequence. Every other walker advances
 * with it. Validation stops at the first zero length. Repair and lower-casing replace or keep that
 * single byte and step on by one, and counting treats it as one character. Cutting and trimming
 * step back over continuation bytes so that a cut always lands on a character start.
 */
#include "quillet/base/utf8.hpp"

#include <utf8proc.h>

#include <algorithm>

namespace quillet::base {

Utf8Char decode_utf8(std::string_view text, std::size_t at) noexcept {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                         static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
    // utf8proc_iterate returns a negative error for overlong, surrogate, out-of-range or truncated
    // input; every such case becomes the zero-length result.
    if (n <= 0 || cp < 0)
        return {};
    return {static_cast<char32_t>(cp), static_cast<std::size_t>(n)};
}

bool is_valid_utf8(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8(text, i);
        if (c.length == 0)
            return false;
        i += c.length;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view text) {
    // The three UTF-8 bytes of U+FFFD.
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8(text, i);
        if (c.length == 0) {
            out += kReplacement;
            // Only one byte is consumed, so a truncated "\xE1\xBA" yields two replacements, not
            // one.
            ++i;
        } else {
            out.append(text.substr(i, c.length));
            i += c.length;
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t code_point) {
    utf8proc_uint8_t encoded[4];
    const utf8proc_ssize_t n =
        utf8proc_encode_char(static_cast<utf8proc_int32_t>(code_point), encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
}

void to_lower_utf8(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // ASCII, most of what search texts hold, without the table.
        if (byte < 0x80) {
            // Bytes below 0x80 are whole characters, so A-Z are shifted by the ASCII offset
            // without calling utf8proc.
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            ++i;
            continue;
        }
        const Utf8Char c = decode_utf8(text, i);
        if (c.length == 0) {
            // A broken byte is copied unchanged rather than replaced.
            out += text[i];
            ++i;
            continue;
        }
        const utf8proc_int32_t lower =
            utf8proc_tolower(static_cast<utf8proc_int32_t>(c.code_point));
        utf8proc_uint8_t encoded[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(lower, encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
        i += c.length;
    }
}

std::string to_lower_utf8(std::string_view text) {
    std::string out;
    to_lower_utf8(text, out);
    return out;
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        i += std::max<std::size_t>(decode_utf8(text, i).length, 1);
    return count;
}

std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes)
        return text;
    // Example: "日本語" with max 4 has text[4] inside 本 (bytes 3 to 5), so `end` backs up to 3 and
    // gives "日". text[end] is in range because size > max_bytes.
    std::size_t end = max_bytes;
    // Back to the first byte of the character the limit falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Char c = decode_utf8(text, begin);
        if (c.length == 0 || !is_unicode_white_space(c.code_point))
            break;
        begin += c.length;
    }
    // From the end: step back to the first byte of each character.
    std::size_t end = text.size();
    while (end > begin) {
        // Backs up from the last byte to the lead byte of the final character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const Utf8Char c = decode_utf8(text, start);
        // A length other than end - start means the tail is broken. For "x \xE1\xBA", start is 2
        // and decoding fails, so nothing is trimmed.
        if (c.length != end - start || !is_unicode_white_space(c.code_point))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace quillet::base
