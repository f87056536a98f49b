#include "wide_char_stand_ins.hpp"

#include "quillet/base/utf8.hpp"

namespace quillet::gui {
namespace {

bool needs_one(char32_t cp) {
    return cp > 0xFFFF || WideCharStandIns::is_stand_in(cp);
}

}  // namespace

bool WideCharStandIns::needs_stand_ins(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Every character in question takes three or four bytes, the first
        // of them 0xEE or above.
        if (static_cast<unsigned char>(text[i]) < 0xEE) {
            ++i;
            continue;
        }
        const base::Utf8Char c = base::decode_utf8(text, i);
        if (c.length != 0 && needs_one(c.code_point))
            return true;
        // An invalid sequence advances one byte, so the scan always makes progress.
        i += c.length == 0 ? 1 : c.length;
    }
    return false;
}

std::string WideCharStandIns::to_toolkit(std::string_view text) {
    // Without this check, a text with nothing to replace would still be decoded character by
    // character.
    if (!needs_stand_ins(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char c = base::decode_utf8(text, i);
        if (c.length == 0) {
            out += text[i];
            ++i;
            continue;
        }
        if (!needs_one(c.code_point)) {
            out.append(text.substr(i, c.length));
        } else if (auto it = stand_in_of_.find(c.code_point); it != stand_in_of_.end()) {
            base::append_utf8(out, it->second);
        } else if (originals_.size() <= kLast - kFirst) {
            // The third distinct character gets kFirst + 2, that is U+E002.
            const char32_t stand_in = kFirst + static_cast<char32_t>(originals_.size());
            originals_.push_back(c.code_point);
            stand_in_of_.emplace(c.code_point, stand_in);
            base::append_utf8(out, stand_in);
        } else {
            base::append_utf8(out, U'\uFFFD');
        }
        i += c.length;
    }
    return out;
}

std::string WideCharStandIns::from_toolkit(std::string_view text) const {
    if (originals_.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char c = base::decode_utf8(text, i);
        if (c.length == 0) {
            out += text[i];
            ++i;
            continue;
        }
        const std::size_t index = c.code_point - kFirst;
        // A private-use character beyond the ones given out, such as U+E005 with two originals,
        // passes through unchanged.
        if (is_stand_in(c.code_point) && index < originals_.size()) {
            base::append_utf8(out, originals_[index]);
        } else {
            out.append(text.substr(i, c.length));
        }
        i += c.length;
    }
    return out;
}

}  // namespace quillet::gui
