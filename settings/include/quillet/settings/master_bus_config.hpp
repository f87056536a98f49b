#pragma once

#include <vector>

#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::settings {

struct TruePeakLimiterConfig {
    bool enabled = false;
    float input_drive_db = 0.0f;
    float ceiling_dbtp = -1.0f;
    float release_ms = 80.0f;
    bool auto_release = true;
    bool operator==(const TruePeakLimiterConfig&) const = default;
};

// The master bus of a project. Processing order: EQ, compressor, plug-in
// inserts, limiter. Default construction gives the new-project values.
struct MasterBusConfig {
    ParametricEqConfig eq;
    CompressorConfig compressor;
    TruePeakLimiterConfig limiter;
    std::vector<AuPluginSlot> au_plugins;
    bool mono_monitor = false;

    static MasterBusConfig defaults() { return {}; }
    bool operator==(const MasterBusConfig&) const = default;
};

}  // namespace quillet::settings
