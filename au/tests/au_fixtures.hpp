// Slots for real plug-ins, found by their listed names, and small signal helpers.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "quillet/native/au_host.hpp"
#include "quillet/settings/au_plugin_slot.hpp"

namespace quillet::au::testing {

inline constexpr const char* kAmp = "Steve Harris: Simple amplifier";
inline constexpr const char* kDelay = "Steve Harris: Simple delay line, noninterpolating";
inline constexpr const char* kLimiter = "Steve Harris: Fast Lookahead limiter";
inline constexpr const char* kDetune = "David Robillard: MDA Detune";
inline constexpr const char* kProbe = "Quillet Tests: Probe";

// A slot for the listed effect "maker: name" (codes zero when not listed).
inline settings::AuPluginSlot slot_for(const std::string& display, std::uint64_t id) {
    struct Search {
        std::string display;
        settings::AuPluginSlot slot;
    } search{display, {}};
    quillet_au_list_effects(
        [](void* ctx, uint32_t type, uint32_t subtype, uint32_t manufacturer, uint32_t,
           const char* name, const char* maker) {
            auto* s = static_cast<Search*>(ctx);
            if (std::string(maker) + ": " + name != s->display)
                return;
            s->slot.component_type = type;
            s->slot.component_subtype = subtype;
            s->slot.component_manufacturer = manufacturer;
            s->slot.name = name;
            s->slot.manufacturer_name = maker;
        },
        &search);
    search.slot.id = id;
    return search.slot;
}

// A slot naming a plug-in that is not installed.
inline settings::AuPluginSlot missing_slot(std::uint64_t id) {
    settings::AuPluginSlot slot;
    slot.id = id;
    slot.component_type = settings::four_char_code("aufx");
    slot.component_subtype = settings::four_char_code("NoNe");
    slot.component_manufacturer = settings::four_char_code("Gone");
    slot.name = "Vanished";
    return slot;
}

inline int parameter_index(QuilletAuInstance* h, const std::string& symbol) {
    for (std::uint32_t i = 0; i < quillet_au_parameter_count(h); ++i) {
        QuilletAuParameterInfo info{};
        if (quillet_au_parameter_info(h, i, &info) == 0 && symbol == info.symbol) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline void set_parameter(QuilletAuInstance* h, const std::string& symbol, float value) {
    quillet_au_set_parameter(h, static_cast<std::uint32_t>(parameter_index(h, symbol)), value);
}

inline float peak_of(const std::vector<float>& v) {
    float p = 0.0f;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

}  // namespace quillet::au::testing
