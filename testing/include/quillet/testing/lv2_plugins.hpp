// The real LV2 plug-ins the tests host (swh-lv2 and mda-lv2 from Debian's
// packages, and the probe plug-in built with the native tests), found the way
// the program finds them: through the plug-in host's list of effects.
// Header-only, on the host's C interface alone, so that any module's tests
// may use it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/native/au_host.hpp"

namespace quillet::testing {

// Puts the test plug-in bundle the project builds (native's tests/lv2, in
// <build>/test-lv2) in front of the system's LV2 folders. Each module's tests
// call it before main, before anything scans: every listing reads LV2_PATH.
#ifdef QUILLET_BINARY_DIR
inline bool put_test_bundle_on_lv2_path() {
    // One literal joined by the compiler: g++ 12 misreads the appends to a
    // std::string here as out-of-bounds copies for some lengths of the path.
    constexpr const char* path = QUILLET_BINARY_DIR
        "/test-lv2:/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2:/usr/local/lib/lv2";
    return setenv("LV2_PATH", path, 1) == 0;
}
#endif

// Listed names ("maker: name").
inline constexpr const char* kAmp = "Steve Harris: Simple amplifier";
inline constexpr const char* kDelay = "Steve Harris: Simple delay line, noninterpolating";
inline constexpr const char* kLimiter = "Steve Harris: Fast Lookahead limiter";
// Its cut-off's range and default are given as fractions of the sample rate.
inline constexpr const char* kButterworthLowpass = "Steve Harris: GLAME Butterworth Lowpass";
inline constexpr const char* kDetune = "David Robillard: MDA Detune";
inline constexpr const char* kProbe = "Quillet Tests: Probe";

// Plug-in URIs.
inline constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";
inline constexpr const char* kLimiterUri = "http://plugin.org.uk/swh-plugins/fastLookaheadLimiter";
inline constexpr const char* kDelayUri = "http://plugin.org.uk/swh-plugins/delay_n";
inline constexpr const char* kButterworthLowpassUri =
    "http://plugin.org.uk/swh-plugins/buttlow_iir";
inline constexpr const char* kDetuneUri = "http://drobilla.net/plugins/mda/Detune";
inline constexpr const char* kProbeUri = "urn:quillet:test:probe";
inline constexpr const char* kProbeMonoUri = "urn:quillet:test:probe-mono";

// One entry of the host's list of effects.
struct ListedEffect {
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
    std::uint32_t version = 0;
    std::string name;
    std::string maker;
};

// The host's list of effects, as the first listing of the test process found
// it: every listing is a fresh scan, which tests need not repeat for each
// look-up.
inline const std::vector<ListedEffect>& listed_effects() {
    static const std::vector<ListedEffect> listed = [] {
        std::vector<ListedEffect> out;
        quillet_au_list_effects(
            [](void* ctx, uint32_t type, uint32_t subtype, uint32_t manufacturer, uint32_t version,
               const char* name, const char* maker) {
                static_cast<std::vector<ListedEffect>*>(ctx)->push_back(
                    ListedEffect{type, subtype, manufacturer, version, name, maker});
            },
            &out);
        return out;
    }();
    return listed;
}

// The listed effect shown as `display` ("maker: name"), if installed.
inline std::optional<ListedEffect> find_listed_effect(std::string_view display) {
    for (const ListedEffect& e : listed_effects()) {
        if (e.maker + ": " + e.name == display)
            return e;
    }
    return std::nullopt;
}

// A plug-in slot record (`settings::AuPluginSlot`) with id `id` for the listed
// effect `display`; its codes and names stay empty when it is not installed.
template <class Slot>
Slot installed_slot(std::string_view display, std::uint64_t id) {
    Slot slot;
    slot.id = id;
    if (const auto effect = find_listed_effect(display)) {
        slot.component_type = effect->type;
        slot.component_subtype = effect->subtype;
        slot.component_manufacturer = effect->manufacturer;
        slot.name = effect->name;
        slot.manufacturer_name = effect->maker;
    }
    return slot;
}

// A slot record naming an effect that is not installed.
template <class Slot>
Slot missing_slot(std::uint64_t id) {
    constexpr auto code = [](const char(&c)[5]) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
    };
    Slot slot;
    slot.id = id;
    slot.component_type = code("aufx");
    slot.component_subtype = code("NoNe");
    slot.component_manufacturer = code("Gone");
    slot.name = "Vanished";
    return slot;
}

// Index of the parameter with this symbol, or -1.
inline int parameter_index(QuilletAuInstance* h, std::string_view symbol) {
    for (std::uint32_t i = 0; i < quillet_au_parameter_count(h); ++i) {
        QuilletAuParameterInfo info{};
        if (quillet_au_parameter_info(h, i, &info) == 0 && symbol == info.symbol)
            return static_cast<int>(i);
    }
    return -1;
}

inline void set_parameter(QuilletAuInstance* h, std::string_view symbol, float value) {
    quillet_au_set_parameter(h, static_cast<std::uint32_t>(parameter_index(h, symbol)), value);
}

}  // namespace quillet::testing
