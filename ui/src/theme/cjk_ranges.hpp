// The ideographic and syllabic characters baked for each East Asian interface
// language: the characters of everyday text, so user-given names (files,
// devices, markers) draw as well as the interface's own texts.
#pragma once

#include <vector>

#include "quillet/gui/font.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

std::vector<gui::CodepointRange> common_hangul_syllables();
// Punctuation, kana, Hangul letters, full-width forms and the common
// ideographs or syllables of the language. Empty for Vietnamese and English.
std::vector<gui::CodepointRange> everyday_cjk_ranges(Language language);

}  // namespace quillet::ui
