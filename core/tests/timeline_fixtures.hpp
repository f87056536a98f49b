// Small projects for the timeline tests: real two-channel assets written by the
// asset constructor, clips placed by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core::test {

// A stereo asset whose mean signal is 0.5 everywhere except exact zeros at the
// given frames. Without zeros no frame is quieter than another, so a
// zero-crossing snap leaves every position where it is.
inline AssetRef make_asset(std::uint64_t frames, std::initializer_list<std::uint64_t> zeros = {},
                           std::uint32_t rate = 48000) {
    std::vector<float> left(frames, 0.5f);
    std::vector<float> right(frames, 0.5f);
    for (std::uint64_t z : zeros)
        left[z] = right[z] = 0.0f;
    auto asset = Asset::from_stereo_samples("tone", rate, left, right);
    EXPECT_TRUE(asset.has_value());
    return asset ? *asset : nullptr;
}

// One asset for a whole test binary: long enough for every clip the tests make.
inline const AssetRef& shared_asset() {
    static const AssetRef asset = make_asset(400'000);
    return asset;
}

inline Clip make_clip(std::uint64_t start, std::uint64_t length, std::uint64_t source_offset = 0,
                      AssetRef asset = shared_asset()) {
    Clip c;
    c.id = next_object_id();
    c.name = "clip";
    c.asset = std::move(asset);
    c.timeline_start = start;
    c.length = length;
    c.source_offset = source_offset;
    return c;
}

// Appends a track holding `clips` (kept in the given order) and returns its id.
inline std::uint64_t add_track(Project& p, std::vector<Clip> clips = {}) {
    Track t = Track::create("Track", p.tracks.size());
    t.clips = std::move(clips);
    const std::uint64_t id = t.id;
    p.tracks.push_back(std::move(t));
    return id;
}

inline const Clip& clip_at(const Project& p, std::size_t track, std::size_t clip) {
    return p.tracks[track].clips.at(clip);
}

// (start, length) of every clip of a track, for compact expectations.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> spans(const Track& t) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const Clip& c : t.clips)
        out.emplace_back(c.timeline_start, c.length);
    return out;
}

// The undoable state copied deeply, independent of any sharing between the
// project and its history: what an undo must give back exactly.
struct DeepState {
    std::optional<Selection> selection;
    std::vector<Track> tracks;
    std::vector<Marker> markers;
    settings::MasterBusConfig master_fx;
    float master_gain_db = 0.0f;

    explicit DeepState(const Project& p)
        : selection(p.selection),
          tracks(p.tracks.begin(), p.tracks.end()),
          markers(p.markers),
          master_fx(p.master_fx),
          master_gain_db(p.master_gain_db) {}
    bool operator==(const DeepState&) const = default;
};

}  // namespace quillet::core::test
