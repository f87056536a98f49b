// A check of a property list's shape before libplist parses it. libplist
// recurses once per nesting level (a deeply nested list overflows the stack) and
// copies every shared object of a binary list once per reference (a small file
// can expand without bound). Saved states come from project files, so their
// nesting and expanded size are bounded first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillet::native {

// Deeper than any state document we write (root, list, entry, value).
inline constexpr std::size_t kMaxPlistDepth = 32;
// Objects of a binary list, and nodes once shared objects are expanded.
inline constexpr std::uint64_t kMaxPlistNodes = std::uint64_t{1} << 20;

// True when `bytes` (a binary list, or anything else, which libplist reads as
// XML) stays within both bounds. A binary list whose structure is broken is
// refused here already.
bool plist_shape_is_safe(std::span<const std::uint8_t> bytes);

}  // namespace quillet::native
