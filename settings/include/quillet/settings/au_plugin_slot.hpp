#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillet::settings {

// One plug-in insert of a track or of the master bus. `id` comes from the
// process-wide object id counter and keys the slot's live instance.
struct AuPluginSlot {
    std::uint64_t id = 0;
    std::uint32_t component_type = 0;
    std::uint32_t component_subtype = 0;
    std::uint32_t component_manufacturer = 0;
    std::string name;
    std::string manufacturer_name;
    bool enabled = true;
    // The unit's full state: base64 of a binary property list.
    std::optional<std::string> state_plist_b64;
    // Raised when the program itself changes the state, so live instances apply it again.
    std::uint64_t state_revision = 0;

    bool operator==(const AuPluginSlot&) const = default;
};

// Slots are plain values; a copy is deep (names and saved state included).
inline std::vector<AuPluginSlot> clone_au_plugin_slots(const std::vector<AuPluginSlot>& slots) {
    return slots;
}

// A four-character code as the integer the slot stores ("aufx" -> 0x61756678).
constexpr std::uint32_t four_char_code(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace quillet::settings
