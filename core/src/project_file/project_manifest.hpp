// The JSON manifest at the head of a project file: what the project holds apart
// from the samples. Used only by the project file reader and writer.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/core/core_error.hpp"
#include "quillet/core/marker.hpp"
#include "quillet/core/selection.hpp"
#include "quillet/core/track.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/noise_profile.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::core {

// The current (and only) format version.
inline constexpr std::uint32_t kProjectFileVersion = 1;
// A reader refuses a longer manifest, so a writer never writes one.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 26;

struct SavedAssetMeta {
    std::uint64_t id = 0;
    std::string name;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t total_frames = 0;
    std::uint64_t byte_len = 0;
    bool operator==(const SavedAssetMeta&) const = default;
};

struct SavedClip {
    std::uint64_t id = 0;
    std::string name;
    std::uint64_t asset_id = 0;
    std::uint64_t timeline_start = 0;
    std::uint64_t source_offset = 0;
    std::uint64_t length = 0;
    float gain_db = 0.0f;
    std::uint64_t fade_in_frames = 0;
    std::uint64_t fade_out_frames = 0;
    bool muted = false;
    bool operator==(const SavedClip&) const = default;
};

struct SavedTrack {
    std::uint64_t id = 0;
    std::string name;
    Rgb color;
    float gain_db = 0.0f;
    float pan = 0.0f;
    bool muted = false;
    bool solo = false;
    bool armed = false;
    float height = kNewTrackHeight;
    ViewMode view_mode = ViewMode::Waveform;
    settings::TrackFxConfig fx;
    std::vector<AutomationPoint> volume_automation;
    bool show_automation = false;
    std::vector<SavedClip> clips;
    bool operator==(const SavedTrack&) const = default;
};

struct ProjectManifest {
    std::uint32_t version = 0;
    std::string name;
    std::uint32_t sample_rate = 0;
    float master_gain_db = 0.0f;
    settings::MasterBusConfig master_fx;
    bool loop_enabled = false;
    std::optional<FrameRange> loop_range;
    bool auto_crossfade = true;
    bool snap_zero_crossing = true;
    std::optional<settings::NoiseProfile> noise_profile;
    std::vector<Marker> markers;
    std::vector<SavedAssetMeta> assets;
    std::vector<SavedTrack> tracks;
    bool operator==(const ProjectManifest&) const = default;
};

// Compact JSON, or the writer's error (a float that is not finite, a text that
// is not UTF-8).
tl::expected<std::string, std::string> encode_project_manifest(const ProjectManifest& manifest);
// The manifest read by the strict rules, or the reader's description of the first
// problem with its line and column.
tl::expected<ProjectManifest, std::string> parse_project_manifest(std::string_view bytes);
// CoreError::Decode "Lỗi đọc metadata dự án: {}".
CoreError project_metadata_error(const std::string& reader_error);

}  // namespace quillet::core
