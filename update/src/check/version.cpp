/*
 * Reads version text into three numbers for comparison. It drops white space and any leading v or
 * V, cuts a tail after - or +, and reads up to three dot-separated pieces. Missing or unreadable
 * pieces become 0, so "v1.2-rc1" gives 1.2.0.
 */
#include "quillet/update/version.hpp"

#include <array>
#include <charconv>

#include "quillet/base/utf8.hpp"

namespace quillet::update {
namespace {

std::uint32_t piece_value(std::string_view piece) {
    std::uint32_t value = 0;
    const auto* end = piece.data() + piece.size();
    const auto [ptr, ec] = std::from_chars(piece.data(), end, value);
    // from_chars accepts no sign and no blanks, and reports overflow.
    if (piece.empty() || ec != std::errc() || ptr != end)
        return 0;
    return value;
}

}  // namespace

Version parse_version(std::string_view text) {
    text = base::trim_unicode_white_space(text);
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    text = text.substr(0, text.find_first_of("-+"));
    std::array<std::uint32_t, 3> pieces{};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t dot = text.find('.');
        if (text.empty() && i > 0)
            break;
        pieces[i] = piece_value(text.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return {pieces[0], pieces[1], pieces[2]};
}

}  // namespace quillet::update
