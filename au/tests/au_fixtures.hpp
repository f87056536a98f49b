// Slots for real plug-ins, found by their listed names, and small signal helpers.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/testing/lv2_plugins.hpp"

namespace quillet::au::testing {

using quillet::testing::kAmp;
using quillet::testing::kDelay;
using quillet::testing::kDetune;
using quillet::testing::kLimiter;
using quillet::testing::kProbe;
using quillet::testing::parameter_index;
using quillet::testing::set_parameter;

// A slot for the listed effect "maker: name" (codes zero when not listed).
inline settings::AuPluginSlot slot_for(std::string_view display, std::uint64_t id) {
    return quillet::testing::installed_slot<settings::AuPluginSlot>(display, id);
}

// A slot naming a plug-in that is not installed.
inline settings::AuPluginSlot missing_slot(std::uint64_t id) {
    return quillet::testing::missing_slot<settings::AuPluginSlot>(id);
}

inline float peak_of(const std::vector<float>& v) {
    float p = 0.0f;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

}  // namespace quillet::au::testing
