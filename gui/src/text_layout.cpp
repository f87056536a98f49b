#include "quillet/gui/text_layout.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "quillet/gui/gui.hpp"

namespace quillet::gui {

std::string elide_with(std::string_view text, float width,
                       const std::function<float(std::string_view)>& measure) {
    if (measure(text) <= width)
        return std::string(text);
    static constexpr std::string_view kEllipsis = "…";
    // Character boundaries, so a cut never splits a multi-byte character.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    }
    std::size_t lo = 0;  // number of characters known to fit
    std::size_t hi = cuts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        const std::size_t bytes = mid < cuts.size() ? cuts[mid] : text.size();
        std::string candidate(text.substr(0, bytes));
        candidate += kEllipsis;
        if (measure(candidate) <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    const std::size_t bytes = lo < cuts.size() ? cuts[lo] : text.size();
    std::string out(text.substr(0, bytes));
    out += kEllipsis;
    return out;
}

std::string elide_to_width(const Gui& gui, std::string_view text, FontId font, float width) {
    return elide_with(text, width, [&](std::string_view s) { return gui.text_size(s, font).x; });
}

namespace {

// The code point at `i` and its length in bytes (a stray byte counts as one).
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 1;
    if (i + n > s.size())
        n = 1;
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, n};
}

// Chinese and Japanese are written without spaces: a line may break between
// any two of their characters. (Korean separates words with spaces.)
bool breaks_anywhere(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x2FFF) || (cp >= 0x3000 && cp <= 0x9FFF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

// Characters a line never starts with in Japanese and Chinese text: closing
// brackets and quotes, the stops, commas and marks that end a phrase, the
// middle dots, the prolonged sound mark, iteration marks and small kana. A
// break before one of them moves the character before it along, so
// "。" or "、" never opens a line on its own.
bool never_starts_line(char32_t cp) {
    static constexpr std::u32string_view kClosing =
        U")]},.:;?!»’”、。，．：；？！‼⁇⁈⁉・･｡､〉》」』】〕〗〙〛〟）］｝｣｠ーヽヾゝゞ々〻"
        U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶｧｨｩｪｫｬｭｮｯｰ";
    return kClosing.find(cp) != std::u32string_view::npos || (cp >= 0x31F0 && cp <= 0x31FF);
}

}  // namespace

std::vector<std::string> wrap_to_width(std::string_view text, float width,
                                       const std::function<float(std::string_view)>& measure) {
    std::vector<std::string> lines;
    std::string line;
    bool space_before = false;
    auto place = [&](std::string_view atom) {
        std::string candidate = line;
        if (space_before && !line.empty())
            candidate += ' ';
        candidate += atom;
        space_before = false;
        if (line.empty() || measure(candidate) <= width) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line = std::string(atom);
        }
        // A word wider than the whole line is cut between its characters.
        while (measure(line) > width) {
            std::size_t fit = 0;
            for (std::size_t i = 0; i < line.size();) {
                const std::size_t n = decode_at(line, i).second;
                if (fit > 0 && measure(std::string_view(line).substr(0, i + n)) > width)
                    break;
                fit = i + n;
                i += n;
            }
            if (fit >= line.size())
                break;
            lines.push_back(line.substr(0, fit));
            line.erase(0, fit);
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto [cp, n] = decode_at(text, i);
        if (cp == U'\n') {
            lines.push_back(std::move(line));
            line.clear();
            space_before = false;
            i += n;
        } else if (cp == U' ') {
            space_before = true;
            i += n;
        } else {
            std::size_t end = i + n;
            if (!breaks_anywhere(cp)) {
                while (end < text.size()) {
                    const auto [c, m] = decode_at(text, end);
                    if (c == U' ' || c == U'\n' || breaks_anywhere(c))
                        break;
                    end += m;
                }
            }
            // Closing punctuation stays with what it closes.
            while (end < text.size()) {
                const auto [c, m] = decode_at(text, end);
                if (!never_starts_line(c))
                    break;
                end += m;
            }
            place(text.substr(i, end - i));
            i = end;
        }
    }
    if (!line.empty() || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}

}  // namespace quillet::gui
