// Signals and projects for the tests of the selection operations: assets made
// from sample vectors, tracks of given clips, and measurements of the results.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core::test {

// Builds an asset from two channel vectors. If the build fails, EXPECT_TRUE marks the test failed
// and a null reference is returned.
inline AssetRef stereo_asset(const std::vector<float>& left, const std::vector<float>& right,
                             std::uint32_t rate = 48000, const std::string& name = "audio") {
    auto asset = Asset::from_stereo_samples(name, rate, left, right);
    EXPECT_TRUE(asset.has_value());
    return asset ? *asset : nullptr;
}

// Mono input goes to both channels.
inline AssetRef stereo_asset(const std::vector<float>& mono, std::uint32_t rate = 48000) {
    return stereo_asset(mono, mono, rate);
}

// Length 0 means the rest of the asset after source_offset: a 20000-frame asset with offset 5000
// gives 15000. The length is read before the asset is moved into the clip.
inline Clip clip_of(AssetRef asset, std::uint64_t start, std::uint64_t length = 0,
                    std::uint64_t source_offset = 0) {
    Clip c;
    c.id = next_object_id();
    c.name = "clip";
    c.timeline_start = start;
    c.length = length != 0 ? length : asset->frames() - source_offset;
    c.source_offset = source_offset;
    c.asset = std::move(asset);
    return c;
}

// Track::create gets the current track count. The id is read before t is moved into the project.
inline std::uint64_t add_named_track(Project& p, const std::string& name, std::vector<Clip> clips) {
    Track t = Track::create(name, p.tracks.size());
    t.clips = std::move(clips);
    const std::uint64_t id = t.id;
    p.tracks.push_back(std::move(t));
    return id;
}

// Channel `channel` of an asset's frames [from, to).
inline std::vector<float> asset_channel(const Asset& asset, int channel, std::uint64_t from = 0,
                                        std::uint64_t to = ~std::uint64_t{0}) {
    std::vector<float> out;
    to = std::min(to, asset.frames());
    for (std::uint64_t f = from; f < to; ++f)
        out.push_back(asset.samples()[f * asset.channels() + static_cast<unsigned>(channel)]);
    return out;
}

// Frequency from the rising zero crossings of x[from, to), interpolated
// between samples.
inline double zero_crossing_hz(const std::vector<float>& x, std::size_t from, std::size_t to,
                               double rate) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Interpolates the crossing linearly: x[i-1] = -0.2 and x[i] = 0.6 place it a quarter
            // of the way past i-1.
            const double t = static_cast<double>(i - 1) +
                             static_cast<double>(x[i - 1]) / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    // count is the number of whole periods between the first and last crossings; fewer than two
    // crossings give 0.
    return count > 0 ? rate * count / (last - first) : 0.0;
}

}  // namespace quillet::core::test
