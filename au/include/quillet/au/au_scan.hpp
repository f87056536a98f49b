// The scan of the installed effect plug-ins: every effect the host lists, in the
// catalogue's order. Blocks while the host scans (a fresh scan each time, so
// newly installed plug-ins are found): run it on a worker, never on the
// interface or mixer thread.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/au/au_effect_info.hpp"

namespace quillet::au {

// The listing callback of the host: appends one effect to the
// std::vector<AuEffectInfo> behind `context`. A missing name or maker becomes
// the empty text; invalid UTF-8 sequences are replaced.
void on_listed_effect(void* context, std::uint32_t type, std::uint32_t subtype,
                      std::uint32_t manufacturer, std::uint32_t version, const char* name,
                      const char* manufacturer_name);

// Lists every installed effect and sorts the list with sort_au_effects.
std::vector<AuEffectInfo> scan_au_effects();

}  // namespace quillet::au
