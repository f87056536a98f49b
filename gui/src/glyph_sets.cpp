/*
 * Copies the toolkit's built-in Japanese and simplified Chinese glyph ranges into lists of
 * CodepointRange, one per first-and-last pair.
 */
#include "quillet/gui/glyph_sets.hpp"

#include <imgui.h>

namespace quillet::gui {
namespace {

// The toolkit's array holds first and last code point pairs ended by a 0, so the loop steps two at
// a time and stops at that terminator.
std::vector<CodepointRange> from_im(const ImWchar* ranges) {
    std::vector<CodepointRange> out;
    for (const ImWchar* r = ranges; r[0] != 0; r += 2)
        out.push_back({r[0], r[1]});
    return out;
}

}  // namespace

std::vector<CodepointRange> japanese_common_ranges() {
    // A local atlas only to reach the range getter; the ranges are copied before it goes out of
    // scope.
    ImFontAtlas atlas;
    return from_im(atlas.GetGlyphRangesJapanese());
}

std::vector<CodepointRange> simplified_chinese_common_ranges() {
    ImFontAtlas atlas;
    return from_im(atlas.GetGlyphRangesChineseSimplifiedCommon());
}

}  // namespace quillet::gui
