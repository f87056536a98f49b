/*
 * Asks the host to list its effects and collects each one reported through a callback into a
 * vector, then sorts the list with `sort_au_effects`.
 */
#include "quillet/au/au_scan.hpp"

#include "quillet/au/au_catalogue.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/native/au_host.hpp"

namespace quillet::au {

// Callback for `quillet_au_list_effects`; `context` must point at a `std::vector<AuEffectInfo>`.
// Null names become empty strings, and invalid UTF-8 is replaced.
void on_listed_effect(void* context, std::uint32_t type, std::uint32_t subtype,
                      std::uint32_t manufacturer, std::uint32_t version, const char* name,
                      const char* manufacturer_name) {
    auto* effects = static_cast<std::vector<AuEffectInfo>*>(context);
    AuEffectInfo info;
    info.name = name != nullptr ? base::replace_invalid_utf8(name) : std::string();
    info.manufacturer_name = manufacturer_name != nullptr
                                 ? base::replace_invalid_utf8(manufacturer_name)
                                 : std::string();
    info.component_type = type;
    info.component_subtype = subtype;
    info.component_manufacturer = manufacturer;
    info.version = version;
    effects->push_back(std::move(info));
}

std::vector<AuEffectInfo> scan_au_effects() {
    std::vector<AuEffectInfo> effects;
    quillet_au_list_effects(on_listed_effect, &effects);
    sort_au_effects(effects);
    return effects;
}

}  // namespace quillet::au
