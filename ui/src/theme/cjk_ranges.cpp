/*
 * Chooses the codepoint ranges baked for a language's everyday text. Japanese and Chinese take the
 * gui library's common ranges. Korean builds its list from three fixed blocks followed by the
 * common Hangul syllables. Vietnamese and English get no ranges.
 */
#include "theme/cjk_ranges.hpp"

#include "quillet/gui/glyph_sets.hpp"

namespace quillet::ui {

std::vector<gui::CodepointRange> everyday_cjk_ranges(Language language) {
    switch (language) {
        case Language::Japanese:
            return gui::japanese_common_ranges();
        case Language::Chinese:
            return gui::simplified_chinese_common_ranges();
        case Language::Korean: {
            std::vector<gui::CodepointRange> out = {
                {0x3000, 0x303F},  // CJK symbols and punctuation
                {0x3131, 0x318E},  // Hangul compatibility letters
                {0xFF00, 0xFFEF},  // half- and full-width forms
            };
            const auto syllables = common_hangul_syllables();
            out.insert(out.end(), syllables.begin(), syllables.end());
            return out;
        }
        case Language::Vietnamese:
        case Language::English:
            return {};
    }
    // Reached only for a value outside the listed enumerators, such as a cast integer, and then
    // gives no ranges.
    return {};
}

}  // namespace quillet::ui
