// A clip: a stretch of an asset placed on a track's timeline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillet/base/numeric.hpp"
#include "quillet/core/asset.hpp"

namespace quillet::core {

struct Clip {
    std::uint64_t id = 0;
    std::string name;
    // Never null in a project; shared with undo snapshots, the clipboard and jobs.
    AssetRef asset;
    std::uint64_t timeline_start = 0;
    // Frame of the asset heard at timeline_start. Loaded values may lie beyond
    // the asset; the renderer plays silence there.
    std::uint64_t source_offset = 0;
    std::uint64_t length = 0;
    // At or below -120 dB the clip is silent.
    float gain_db = 0.0f;
    // A fade longer than the clip is allowed; the renderer handles it.
    std::uint64_t fade_in_frames = 0;
    std::uint64_t fade_out_frames = 0;
    bool muted = false;

    // Start plus length, saturated: every comparison with a clip end uses this,
    // so a loaded clip whose sum would wrap counts as ending at the last frame.
    std::uint64_t end() const { return base::sat_add(timeline_start, length); }

    // Assets compare by identity.
    bool operator==(const Clip&) const = default;
};

// Stable: clips with equal starts keep their order.
void sort_clips_by_start(std::vector<Clip>& clips);

}  // namespace quillet::core
