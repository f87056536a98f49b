// Four-character codes for LV2 plug-ins, which have URIs instead. A code is
// derived from a text by a fixed hash, so the same plug-in gets the same codes in
// every run and on every machine, and saved projects find it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::native::lv2 {

inline constexpr std::uint32_t kTypeEffect = 0x61756678;  // 'aufx'
// The maker code of the platform's own effects in the interface's catalogue. No
// LV2 plug-in is the platform's, so no derived code may be this one.
inline constexpr std::uint32_t kReservedMakerCode = 0x6170706c;  // 'appl'

// Four printable characters (letters and digits) from `text`; a different `salt`
// gives an unrelated code, used to step past a collision. Never
// kReservedMakerCode: where the hash yields it, its last character moves on by
// one ('appm').
std::uint32_t derive_four_char_code(std::string_view text, std::uint32_t salt = 0) noexcept;

// The code's four bytes, most significant first.
std::string four_char_text(std::uint32_t code);

}  // namespace quillet::native::lv2
