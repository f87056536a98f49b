// Version numbers as the updater compares them.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace quillet::update {

// (major, minor, patch), compared in that order.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    auto operator<=>(const Version&) const = default;
};

// Trims white space, drops leading 'v' and 'V', ignores a "-..." or "+..."
// suffix and every piece after the third; a missing, empty or non-decimal
// piece, or one above 4294967295, reads as 0. "V1.2.3-beta" is (1, 2, 3).
Version parse_version(std::string_view text);

}  // namespace quillet::update
