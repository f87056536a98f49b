/*
 * Builds compact JSON text in one string. Callers open objects and arrays, write a key before each
 * member, then its value, and close them again. One flag places the commas: each finished value or
 * closed container sets need_comma_, and the next key, value or opening writes a comma first and
 * clears the flag. Writing goes on after a problem, and only the first message is kept.
 */
#include "project_file/json_text_writer.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "quillet/base/utf8.hpp"

namespace quillet::core::json {

// Writes the shortest text that to_chars gives, then makes sure it has a fraction. For example,
// 3.0f prints as "3" and becomes "3.0", and 0.5 stays "0.5". 1e20f prints as "1e+20" and becomes
// "1.0e+20", since the ".0" goes before the 'e'.
void append_float32(std::string& out, float value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    // An integral value keeps ".0" so that it reads as a number with a fraction
    // everywhere; with an exponent the ".0" goes on the mantissa.
    const std::size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    out += mantissa;
    if (mantissa.find('.') == std::string_view::npos)
        out += ".0";
    if (e != std::string_view::npos)
        out += text.substr(e);
}

void TextWriter::separate() {
    if (need_comma_)
        out_ += ',';
    // The flag is cleared even when no comma was written. So a value right after its key, or the
    // first item after an opening bracket, never gets one.
    need_comma_ = false;
}

void TextWriter::fail(std::string_view what) {
    // Later problems are dropped. last_key_ is the key most recently passed to key(), so a failing
    // value inside an array is reported under the array's key.
    if (error_.empty())
        error_ = fmt::format("{} in field `{}`", what, last_key_);
}

void TextWriter::begin_object() {
    separate();
    out_ += '{';
}

void TextWriter::end_object() {
    // There is no separate() call here because a closing bracket never takes a comma before it.
    out_ += '}';
    need_comma_ = true;
}

void TextWriter::begin_array() {
    separate();
    out_ += '[';
}

void TextWriter::end_array() {
    out_ += ']';
    need_comma_ = true;
}

void TextWriter::key(std::string_view name) {
    separate();
    last_key_ = name;
    // Keys are our own ASCII names: nothing to escape.
    out_ += '"';
    out_ += name;
    out_ += "\":";
}

void TextWriter::null() {
    separate();
    out_ += "null";
    need_comma_ = true;
}

void TextWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    need_comma_ = true;
}

void TextWriter::unsigned_integer(std::uint64_t value) {
    separate();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
    need_comma_ = true;
}

void TextWriter::float32(float value) {
    separate();
    if (!std::isfinite(value)) {
        // JSON has no text for it, and writing null would make the file unreadable.
        fail(std::isnan(value) ? "NaN" : "infinite value");
        out_ += "null";
    } else {
        append_float32(out_, value);
    }
    need_comma_ = true;
}

void TextWriter::string(std::string_view value) {
    separate();
    out_ += '"';
    static constexpr char kHex[] = "0123456789abcdef";
    // Each pass copies a run of plain ASCII, copies one whole UTF-8 sequence, or escapes one byte.
    // It then moves i past what it used.
    for (std::size_t i = 0; i < value.size();) {
        // Plain ASCII runs go over in one piece.
        std::size_t plain = i;
        while (plain < value.size()) {
            const unsigned char p = static_cast<unsigned char>(value[plain]);
            if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\')
                break;
            ++plain;
        }
        if (plain > i) {
            out_.append(value.substr(i, plain - i));
            i = plain;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const std::size_t len = base::decode_utf8(value, i).length;
            // A length of zero marks a byte that does not start a valid sequence. The error is
            // recorded and only that byte is skipped, so it is left out of the output.
            if (len == 0) {
                fail("invalid UTF-8");
                ++i;
                continue;
            }
            out_.append(value.substr(i, len));
            i += len;
            continue;
        }
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\r':
                out_ += "\\r";
                break;
            default:
                if (c < 0x20) {
                    out_ += "\\u00";
                    out_ += kHex[c >> 4];
                    out_ += kHex[c & 0xF];
                } else {
                    out_ += static_cast<char>(c);
                }
        }
        ++i;
    }
    out_ += '"';
    need_comma_ = true;
}

}  // namespace quillet::core::json
