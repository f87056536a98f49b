// Small projects for the engine tests: assets made from a formula, tracks with
// one clip, and the interface-side transport stores the tests need.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/track.hpp"
#include "quillet/engine/engine_shared.hpp"

namespace quillet::engine::test {

// A two-channel asset of `frames` frames; fn(frame, channel) gives the sample.
inline core::AssetRef make_asset(std::uint64_t frames, std::uint32_t rate,
                                 const std::function<float(std::uint64_t, int)>& fn) {
    std::vector<float> l(frames), r(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        l[i] = fn(i, 0);
        r[i] = fn(i, 1);
    }
    auto asset = core::Asset::from_stereo_samples("fixture", rate, l, r);
    EXPECT_TRUE(asset.has_value());
    return asset ? *asset : nullptr;
}

// Deterministic noise in [-amp, amp), different per channel.
inline float fixture_noise(std::uint64_t frame, int channel, float amp = 0.3f) {
    std::uint64_t x = frame * 0x9E3779B97F4A7C15ull + (channel + 1) * 0xD1B54A32D192ED03ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return (static_cast<float>(x >> 40) / 16777216.0f * 2.0f - 1.0f) * amp;
}

inline core::Clip make_clip(core::AssetRef asset, std::uint64_t start, std::uint64_t length,
                            std::uint64_t source_offset = 0) {
    core::Clip c;
    c.id = core::next_object_id();
    c.name = "clip";
    c.asset = std::move(asset);
    c.timeline_start = start;
    c.length = length;
    c.source_offset = source_offset;
    return c;
}

// Appends a track holding these clips (no undo entry) and returns its index.
inline std::size_t add_track(core::Project& p, std::vector<core::Clip> clips = {}) {
    core::Track t = core::Track::create("Track", p.tracks.size());
    t.clips = std::move(clips);
    p.tracks.push_back(std::move(t));
    p.mark_changed();
    return p.tracks.size() - 1;
}

// The transport stores of play and seek, in the order the readers rely on.
inline void play_from(EngineShared& s, std::uint64_t frame) {
    s.position.store(frame, std::memory_order_release);
    s.render_from.store(frame, std::memory_order_release);
    s.seek_generation.fetch_add(1, std::memory_order_acq_rel);
    s.playing.store(true, std::memory_order_release);
    wake_mixer(s);
}

}  // namespace quillet::engine::test
