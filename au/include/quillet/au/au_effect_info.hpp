// One installed effect plug-in as the plug-in scan lists it.
#pragma once

#include <cstdint>
#include <string>

namespace quillet::au {

struct AuEffectInfo {
    std::string name;
    std::string manufacturer_name;
    std::uint32_t component_type = 0;
    std::uint32_t component_subtype = 0;
    std::uint32_t component_manufacturer = 0;
    std::uint32_t version = 0;

    bool operator==(const AuEffectInfo&) const = default;
};

// The manufacturer code of the platform maker's own effects ('appl').
inline constexpr std::uint32_t kPlatformManufacturerCode = 0x6170706c;

}  // namespace quillet::au
