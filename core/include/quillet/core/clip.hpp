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
    // Edits keep each fade within the length; a longer one (from an older
    // file, clamped on load) would still render, as a part of its ramp.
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

// The part of `clip` over timeline frames [from, to), which must lie within the
// clip (from < to): starting at `from`, same id, name, asset, gain and mute.
// A cut must not be heard, so a piece keeps a fade only at an edge it shares
// with the whole clip (its fade-in at the clip's start, its fade-out at the
// clip's end), no longer than the piece; at a cut it has none. Away from the
// cuts every frame then plays exactly as in the whole clip.
Clip clip_piece(const Clip& clip, std::uint64_t from, std::uint64_t to);

}  // namespace quillet::core
