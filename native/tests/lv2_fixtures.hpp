// Creating hosted plug-ins by URI in tests (through the host's own catalogue);
// the URIs and parameter look-up are the shared ones of every module's tests.
#pragma once

#include <memory>
#include <string>

#include "au_host/lv2/lv2_world.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/testing/lv2_plugins.hpp"

namespace quillet::native::testing {

using quillet::testing::kAmpUri;
using quillet::testing::kButterworthLowpassUri;
using quillet::testing::kDelayUri;
using quillet::testing::kDetuneUri;
using quillet::testing::kLimiterUri;
using quillet::testing::kProbeMonoUri;
using quillet::testing::kProbeUri;
using quillet::testing::parameter_index;

struct HandleDeleter {
    void operator()(QuilletAuInstance* h) const noexcept { quillet_au_destroy(h); }
};
using Handle = std::unique_ptr<QuilletAuInstance, HandleDeleter>;

// The entry stays valid while the current catalogue does (until a rescan).
inline const lv2::PluginEntry* plugin_by_uri(const std::string& uri) {
    for (const auto& e : lv2::Lv2World::instance().current()->entries()) {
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

}  // namespace quillet::native::testing
