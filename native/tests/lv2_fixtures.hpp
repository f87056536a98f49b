// Creating hosted plug-ins by URI in tests, and the URIs the tests use.
#pragma once

#include <memory>
#include <string>

#include "au_host/lv2/lv2_world.hpp"
#include "quillet/native/au_host.hpp"

namespace quillet::native::testing {

inline constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";
inline constexpr const char* kLimiterUri = "http://plugin.org.uk/swh-plugins/fastLookaheadLimiter";
inline constexpr const char* kDelayUri = "http://plugin.org.uk/swh-plugins/delay_n";
inline constexpr const char* kDetuneUri = "http://drobilla.net/plugins/mda/Detune";
inline constexpr const char* kProbeUri = "urn:quillet:test:probe";
inline constexpr const char* kProbeMonoUri = "urn:quillet:test:probe-mono";

struct HandleDeleter {
    void operator()(QuilletAuInstance* h) const noexcept { quillet_au_destroy(h); }
};
using Handle = std::unique_ptr<QuilletAuInstance, HandleDeleter>;

inline const lv2::PluginEntry* plugin_by_uri(const std::string& uri) {
    for (const auto& e : lv2::Lv2World::instance().catalogue()) {
        if (e.uri == uri)
            return &e;
    }
    return nullptr;
}

// Null when the plug-in is not listed or cannot be created; `error` says why.
inline Handle create_by_uri(const std::string& uri, double rate = 48000.0,
                            std::uint32_t max_frames = 2048, std::string* error = nullptr) {
    const auto* e = plugin_by_uri(uri);
    if (e == nullptr) {
        if (error)
            *error = "not listed: " + uri;
        return nullptr;
    }
    char buffer[512] = {};
    Handle h(quillet_au_create(e->type, e->subtype, e->manufacturer, max_frames, buffer,
                               sizeof buffer, rate));
    if (!h && error)
        *error = buffer;
    return h;
}

// Index of the parameter with this symbol, or -1.
inline int parameter_index(QuilletAuInstance* h, const std::string& symbol) {
    for (std::uint32_t i = 0; i < quillet_au_parameter_count(h); ++i) {
        QuilletAuParameterInfo info{};
        if (quillet_au_parameter_info(h, i, &info) == 0 && symbol == info.symbol) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace quillet::native::testing
