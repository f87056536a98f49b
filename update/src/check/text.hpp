// Small text rules of the updater.
#pragma once

#include <string>
#include <string_view>

namespace quillet::update {

// Without the white space around it.
std::string_view trim_space(std::string_view text);
bool is_valid_utf8(std::string_view text);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quillet::update
