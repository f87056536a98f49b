// Projects, offline renders and decoded exports for the mix and export tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "project_file_fixtures.hpp"
#include "quillet/core/offline_mix.hpp"
#include "quillet/core/project.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/testing/tools.hpp"

namespace quillet::core::test {

struct Stereo {
    std::vector<float> left, right;
    std::size_t frames() const { return left.size(); }
};

// A stereo asset from two channel buffers.
inline AssetRef stereo_asset(const std::vector<float>& left, const std::vector<float>& right,
                             std::uint32_t rate = 48000) {
    auto asset = Asset::from_stereo_samples("audio", rate, left, right);
    EXPECT_TRUE(asset.has_value());
    return asset ? *asset : nullptr;
}

// A silent stereo asset with single samples set: (frame, value) pairs.
inline AssetRef impulse_asset(std::uint64_t frames,
                              std::initializer_list<std::pair<std::uint64_t, float>> impulses) {
    std::vector<float> l(frames, 0.0f);
    for (const auto& [frame, value] : impulses)
        l[frame] = value;
    return stereo_asset(l, l);
}

// Appends a track with one clip of the whole asset at `start`; returns its index.
inline std::size_t add_clip_track(Project& p, const AssetRef& asset, std::uint64_t start = 0) {
    Track t = Track::create("Track", p.tracks.size());
    Clip c;
    c.id = 1000 + p.tracks.size();
    c.name = "clip";
    c.asset = asset;
    c.timeline_start = start;
    c.length = asset->frames();
    t.clips.push_back(c);
    p.tracks.push_back(std::move(t));
    return p.tracks.size() - 1;
}

// The offline mix of [start, end) as the export renders it, in blocks of `block`.
inline Stereo render_mix(const Project& p, std::uint64_t start, std::uint64_t end,
                         bool parallel = true, std::size_t block = kMixBlockFrames) {
    MixRenderContext context(p, end);
    context.parallel_tracks = parallel;
    MixRenderCursor cursor(context, start);
    Stereo out{std::vector<float>(end - start), std::vector<float>(end - start)};
    for (std::uint64_t done = 0; done < end - start;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block, end - start - done));
        cursor.next_block(std::span(out.left).subspan(done, n),
                          std::span(out.right).subspan(done, n));
        done += n;
    }
    return out;
}

// A stem of track `index` over [0, frames).
inline Stereo render_stem(const Project& p, std::size_t index, std::uint64_t frames) {
    TrackRenderContext context(p, p.tracks[index]);
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::uint64_t done = 0; done < frames;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(4096, frames - done));
        render_track_block(context, std::span(out.left).subspan(done, n),
                           std::span(out.right).subspan(done, n));
        done += n;
    }
    return out;
}

inline std::size_t peak_index(const std::vector<float>& v) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (std::fabs(v[i]) > std::fabs(v[best]))
            best = i;
    }
    return best;
}

// A slot for the listed plug-in "maker: name" (codes zero when it is not installed).
inline settings::AuPluginSlot installed_slot(std::string_view display, std::uint64_t id) {
    auto slot = quillet::testing::installed_slot<settings::AuPluginSlot>(display, id);
    slot.enabled = true;
    return slot;
}

// Decodes any audio file with ffmpeg into interleaved samples of `format`
// ("f32le" or "s32le"), two channels; empty when ffmpeg fails.
template <class T>
std::vector<T> decode_with_ffmpeg(const std::filesystem::path& file, const char* format) {
    const std::filesystem::path raw = file.string() + ".raw";
    const int rc =
        quillet::testing::run_tool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                    file.string(), "-f", format, "-ac", "2", raw.string()});
    if (rc != 0)
        return {};
    const std::string bytes = read_bytes(raw);
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    std::filesystem::remove(raw);
    return out;
}

}  // namespace quillet::core::test
