// Character sets the toolkit ships for East Asian text.
#pragma once

#include <vector>

#include "quillet/gui/font.hpp"

namespace quillet::gui {

// Kana, CJK punctuation, full-width forms and the 2,999 ideographs of common
// Japanese text.
std::vector<CodepointRange> japanese_common_ranges();
// CJK punctuation, full-width forms and the 2,500 ideographs of common
// Simplified Chinese text.
std::vector<CodepointRange> simplified_chinese_common_ranges();

}  // namespace quillet::gui
