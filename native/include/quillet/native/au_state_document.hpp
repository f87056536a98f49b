// The saved state of a hosted plug-in: which plug-in it belongs to, its control
// values and the data its state extension stores, kept as a binary property list.
// The bytes come back from project files, so decoding trusts nothing: any
// structural fault rejects the whole document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillet::native {

// Largest state accepted, decoded or as property-list bytes.
inline constexpr std::size_t kMaxAuStateBytes = std::size_t{16} * 1024 * 1024;

struct AuStateProperty {
    std::string key;   // URI
    std::string type;  // URI
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> value;

    bool operator==(const AuStateProperty&) const = default;
};

struct AuStateControl {
    std::string symbol;
    double value = 0.0;

    bool operator==(const AuStateControl&) const = default;
};

struct AuStateDocument {
    std::string plugin_uri;
    std::vector<AuStateControl> controls;
    std::vector<AuStateProperty> properties;

    bool operator==(const AuStateDocument&) const = default;
};

// Binary property list; nullopt when serialisation fails.
std::optional<std::vector<std::uint8_t>> encode_au_state_document(const AuStateDocument& doc);

// Accepts a property list in any format libplist reads whose root is a
// dictionary with a string "plugin", an optional array "controls" of
// dictionaries {symbol: string, value: number} and an optional array
// "properties" of dictionaries {key: string, type: string, flags: integer,
// value: data}. Texts must be UTF-8 without NUL. Anything else, or more than kMaxAuStateBytes,
// gives nullopt. Values are not range-checked here (that needs the plug-in).
std::optional<AuStateDocument> decode_au_state_document(std::span<const std::uint8_t> bytes);

}  // namespace quillet::native
