// Cutting interface texts by characters (Unicode code points), for labels the
// design limits in characters: clip and marker names in snap labels. Names
// come from files and users, so the text may hold invalid UTF-8: an invalid
// byte counts as one character (as `base::count_code_points` counts), and
// nothing here reads past the end of the text or cuts inside a valid sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet::ui {

// The first `n` characters of `text` (all of it when it has fewer).
std::string_view code_point_prefix(std::string_view text, std::size_t n);

// The first n characters followed by "…" when the text has more than n (n is
// taken as at least 1), else the text unchanged.
std::string truncate_chars(std::string_view text, std::size_t n);

}  // namespace quillet::ui
