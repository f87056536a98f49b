/*
 * Converts plug-in state bytes to and from base64 text for storage in a slot, using the standard
 * alphabet with `=` padding. The decoder skips white space and refuses invalid characters,
 * misplaced padding and results larger than `native::kMaxAuStateBytes`. `capture_state_b64` reads
 * the state from the host and encodes it.
 */
#include "quillet/au/au_state_codec.hpp"

#include <array>

#include "quillet/native/au_state_document.hpp"

namespace quillet::au {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kInvalid = -1;
constexpr std::int8_t kPad = -2;
constexpr std::int8_t kSpace = -3;

// Maps every byte value to its alphabet index, or to `kPad`, `kSpace` or `kInvalid`, so that
// decoding needs one lookup per character.
constexpr std::array<std::int8_t, 256> make_table() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    t['='] = kPad;
    for (char c : {' ', '\t', '\n', '\f', '\r'})
        t[static_cast<unsigned char>(c)] = kSpace;
    return t;
}
constexpr auto kTable = make_table();

}  // namespace

// Packs each three bytes into 24 bits and emits four 6-bit characters. A tail of one byte gives
// two characters and "==", and a tail of two bytes gives three characters and "=". For example,
// the single byte 0x4D gives indices 19 and 16, which is "TQ==".
std::string encode_state_b64(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            v |= std::uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Returns nullopt when the count of non-space characters is not a multiple of four, when any
// character is invalid, or when the result exceeds `native::kMaxAuStateBytes`.
std::optional<std::vector<std::uint8_t>> decode_state_b64(std::string_view text) {
    // Count what remains after the white space, so that an oversized text is
    // refused before anything is allocated.
    std::size_t significant = 0;
    for (char c : text)
        significant += kTable[static_cast<unsigned char>(c)] != kSpace ? 1 : 0;
    if (significant % 4 != 0)
        return std::nullopt;
    // Padding makes each four characters count as three bytes, so up to two more are tolerated
    // here; the exact limit is checked at the end.
    if (significant / 4 * 3 > native::kMaxAuStateBytes + 2)
        return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(significant / 4 * 3);
    std::int8_t group[4];
    int filled = 0;
    for (char c : text) {
        const std::int8_t v = kTable[static_cast<unsigned char>(c)];
        if (v == kSpace)
            continue;
        if (v == kInvalid)
            return std::nullopt;
        group[filled++] = v;
        if (filled < 4)
            continue;
        filled = 0;
        // Two alphabet characters, then "xx", "x=" or "=="; never "=x".
        if (group[0] < 0 || group[1] < 0)
            return std::nullopt;
        if (group[2] == kPad && group[3] != kPad)
            return std::nullopt;
        const std::uint32_t v0 = static_cast<std::uint32_t>(group[0]);
        const std::uint32_t v1 = static_cast<std::uint32_t>(group[1]);
        out.push_back(static_cast<std::uint8_t>((v0 << 2) | (v1 >> 4)));
        if (group[2] == kPad)
            continue;
        const std::uint32_t v2 = static_cast<std::uint32_t>(group[2]);
        out.push_back(static_cast<std::uint8_t>(((v1 & 15) << 4) | (v2 >> 2)));
        if (group[3] == kPad)
            continue;
        const std::uint32_t v3 = static_cast<std::uint32_t>(group[3]);
        out.push_back(static_cast<std::uint8_t>(((v2 & 3) << 6) | v3));
    }
    if (out.size() > native::kMaxAuStateBytes)
        return std::nullopt;
    return out;
}

// Returns nullopt when the host fails or reports an empty state. The host's buffer is freed on
// every path, including when encoding throws.
std::optional<std::string> capture_state_b64(QuilletAuInstance* handle) {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    if (quillet_au_get_state(handle, &bytes, &length) != 0)
        return std::nullopt;
    if (bytes == nullptr || length == 0) {
        quillet_au_free_bytes(bytes);
        return std::nullopt;
    }
    std::string text;
    try {
        text = encode_state_b64({bytes, length});
    } catch (...) {
        quillet_au_free_bytes(bytes);
        throw;
    }
    quillet_au_free_bytes(bytes);
    return text;
}

}  // namespace quillet::au
