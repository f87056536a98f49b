/*
 * Turns a text and a salt into a stable four-character code: it hashes both with FNV-1a and spells
 * the hash in letters and digits. four_char_text turns a code back into its four bytes.
 */
#include "au_host/lv2/four_char_code.hpp"

namespace quillet::native::lv2 {

std::uint32_t derive_four_char_code(std::string_view text, std::uint32_t salt) noexcept {
    // 64-bit FNV-1a: fixed by definition, unlike std::hash.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 0x100000001b3ull;
    };
    for (char c : text)
        mix(static_cast<unsigned char>(c));
    for (int i = 0; i < 4; ++i)
        mix(static_cast<unsigned char>(salt >> (8 * i)));

    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::uint64_t kRadix = sizeof(kAlphabet) - 1;
    std::uint32_t code = 0;
    // Takes four base-62 digits of the hash, lowest first; each shift moves the earlier digits up,
    // so the first digit ends in the top byte.
    for (int i = 0; i < 4; ++i) {
        code = (code << 8) | static_cast<unsigned char>(kAlphabet[h % kRadix]);
        h /= kRadix;
    }
    // The increment changes only the last byte.
    if (code == kReservedMakerCode)
        ++code;
    return code;
}

std::string four_char_text(std::uint32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

}  // namespace quillet::native::lv2
