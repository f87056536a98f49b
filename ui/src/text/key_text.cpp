/*
 * Rewrites text that uses Mac key glyphs into Linux spellings for shortcut rows and descriptions.
 * linux_key_text decodes the text one code point at a time; each run of modifier glyphs becomes a
 * combo such as "Ctrl+Shift", joined by '+' to the key that follows it. Enter, Delete, Backspace
 * and Esc glyphs that stand alone are replaced by their names, and all other text is copied
 * unchanged. For example, "⇧⌘Z" becomes "Ctrl+Shift+Z", because the modifiers are always printed
 * in the fixed order Ctrl, Alt, Shift, Super, whatever order the glyphs came in.
 */
#include "quillet/ui/text/key_text.hpp"

#include <array>
#include <cctype>

namespace quillet::ui {
namespace {

struct Decoded {
    char32_t cp = 0;
    std::size_t length = 0;
};

// The lead byte gives the length. A bad lead byte, or a sequence cut off by the end of the text,
// reads as one byte whose value is the code point. Continuation bytes are masked but not checked.
Decoded decode(std::string_view s, std::size_t i) {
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

// These are bit flags, so a run of modifiers ORs into one mask, and a repeated glyph is printed
// only once.
enum Modifier : unsigned { kCtrl = 1, kAlt = 2, kShift = 4, kSuper = 8 };

// Note the mapping: ⌘ becomes Ctrl and ⌃ becomes Super.
unsigned modifier_of(char32_t cp) {
    switch (cp) {
        case U'\u2318':
            return kCtrl;  // ⌘
        case U'\u2325':
            return kAlt;  // ⌥
        case U'\u21E7':
            return kShift;  // ⇧
        case U'\u2303':
            return kSuper;  // ⌃
        default:
            return 0;
    }
}

// Gives the name of a glyph key, or an empty view for any other code point; the arrows are named
// here only when they follow a modifier.
std::string_view glyph_key_name(char32_t cp) {
    switch (cp) {
        case U'\u232B':
            return "Backspace";  // ⌫
        case U'\u2326':
            return "Delete";  // ⌦
        case U'\u2190':
            return "Left";
        case U'\u2192':
            return "Right";
        case U'\u2191':
            return "Up";
        case U'\u2193':
            return "Down";
        case U'\u23CE':
        case U'\u21A9':
            return "Enter";
        case U'\u238B':
            return "Esc";
        case U'\u2423':
            return "Space";
        default:
            return {};
    }
}

// Whole words accepted after a modifier, plus 'F' followed by one or two digits.
bool is_key_name(std::string_view word) {
    static constexpr std::array<std::string_view, 19> kNames = {
        "Space",     "Enter", "Return", "Tab",    "Esc",      "Escape", "Delete",
        "Backspace", "Home",  "End",    "PageUp", "PageDown", "Left",   "Right",
        "Up",        "Down",  "Click",  "Drag",   "Wheel"};
    for (auto n : kNames) {
        if (n == word)
            return true;
    }
    // Function keys F1..F24.
    if (word.size() >= 2 && word.size() <= 3 && word[0] == 'F') {
        for (std::size_t i = 1; i < word.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(word[i])))
                return false;
        }
        return true;
    }
    return false;
}

bool is_space(char32_t cp) {
    return cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\u00A0';
}

// A modifier glyph followed by a colon names the modifier itself ("⇧: Ripple").
bool ends_modifier_run(char32_t cp) {
    return is_space(cp) || cp == U':';
}

// Key glyphs that Linux keyboards do not print; the arrows stay as they are.
bool named_when_alone(char32_t cp) {
    return cp == U'\u232B' || cp == U'\u2326' || cp == U'\u23CE' || cp == U'\u21A9' ||
           cp == U'\u238B';
}

}  // namespace

std::string linux_key_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        Decoded d = decode(text, i);
        unsigned mods = modifier_of(d.cp);
        // A code point that is not a modifier is either one of the stand-alone glyphs, written as
        // its name, or copied byte for byte.
        if (mods == 0) {
            if (named_when_alone(d.cp)) {
                out += glyph_key_name(d.cp);
            } else {
                out.append(text.substr(i, d.length));
            }
            i += d.length;
            continue;
        }
        i += d.length;
        // Gathers every modifier glyph that directly follows the first, so "⇧⌘" forms one combo.
        while (i < text.size()) {
            d = decode(text, i);
            const unsigned m = modifier_of(d.cp);
            if (m == 0)
                break;
            mods |= m;
            i += d.length;
        }
        std::string combo;
        auto add = [&combo](std::string_view part) {
            if (!combo.empty())
                combo += '+';
            combo += part;
        };
        if (mods & kCtrl)
            add("Ctrl");
        if (mods & kAlt)
            add("Alt");
        if (mods & kShift)
            add("Shift");
        if (mods & kSuper)
            add("Super");
        // When the run ends the text, or is followed by a space or ':', the combo stands alone:
        // "⇧: Ripple" becomes "Shift: Ripple".
        if (i < text.size()) {
            d = decode(text, i);
            if (!ends_modifier_run(d.cp)) {
                const std::string_view glyph = glyph_key_name(d.cp);
                if (!glyph.empty()) {
                    add(glyph);
                    i += d.length;
                } else if (d.cp < 0x80 && std::isalpha(static_cast<int>(d.cp))) {
                    std::size_t end = i;
                    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
                        ++end;
                    const std::string_view word = text.substr(i, end - i);
                    if (word.size() > 1 && is_key_name(word)) {
                        add(word);
                        i = end;
                    } else {
                        add(std::string(1, static_cast<char>(
                                               std::toupper(static_cast<unsigned char>(text[i])))));
                        i += 1;
                    }
                } else {
                    // Any other key is copied as it is: "⌘\" becomes "Ctrl+\".
                    add(text.substr(i, d.length));
                    i += d.length;
                }
            }
        }
        out += combo;
    }
    return out;
}

}  // namespace quillet::ui
