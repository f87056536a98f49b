// Small projects made in the test.
#pragma once

#include <string>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/project.hpp"

namespace quillet::ui::testing {

// A short stereo asset of a quiet ramp.
inline core::AssetRef small_asset(std::uint32_t rate, std::size_t frames = 64,
                                  std::string name = "clip") {
    std::vector<float> left(frames);
    for (std::size_t i = 0; i < frames; ++i)
        left[i] = static_cast<float>(i % 32) / 64.0f;
    auto asset = core::Asset::from_stereo_samples(std::move(name), rate, left, left);
    return asset ? *asset : nullptr;
}

// Appends a track with one clip of `length` frames at `start` (the clip may be
// longer than its asset: the renderer plays silence there). Returns the track id.
inline std::uint64_t add_clip_track(core::Project& project, std::uint64_t start,
                                    std::uint64_t length, std::string name = "clip") {
    const std::uint64_t id =
        project.add_track_with_asset(small_asset(project.sample_rate, 64, std::move(name)), start);
    project.tracks.edit(project.tracks.size() - 1).clips.front().length = length;
    return id;
}

}  // namespace quillet::ui::testing
