// A track: clips over shared assets, a volume curve, the channel-strip settings
// and the lane's display state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quillet/core/clip.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::core {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// Lane colours, picked by the number of tracks before the new one, modulo 8.
inline constexpr std::array<Rgb, 8> kTrackPalette = {{
    {0x42, 0xa5, 0xf5},
    {0x66, 0xbb, 0x6a},
    {0xff, 0xa7, 0x26},
    {0xab, 0x47, 0xbc},
    {0xef, 0x53, 0x50},
    {0x26, 0xc6, 0xda},
    {0xec, 0x40, 0x7a},
    {0x9c, 0xcc, 0x65},
}};

constexpr Rgb track_palette_color(std::size_t tracks_before) {
    return kTrackPalette[tracks_before % kTrackPalette.size()];
}

// The numbers are also what the project file stores.
enum class ViewMode : std::uint8_t { Waveform = 0, Spectrogram = 1, Split = 2 };

struct AutomationPoint {
    std::uint64_t frame = 0;
    // -60..+12 dB; the renderers interpolate linearly in dB between points.
    float gain_db = 0.0f;
    bool operator==(const AutomationPoint&) const = default;
};

inline constexpr float kNewTrackHeight = 136.0f;
inline constexpr float kAutomationMinDb = -60.0f;
inline constexpr float kAutomationMaxDb = 12.0f;

struct Track {
    std::uint64_t id = 0;
    std::string name;
    Rgb color;
    float gain_db = 0.0f;
    // Balance, -1 (left) .. +1 (right).
    float pan = 0.0f;
    bool muted = false;
    bool solo = false;
    bool armed = false;
    float height = kNewTrackHeight;
    ViewMode view_mode = ViewMode::Waveform;
    settings::TrackFxConfig fx;
    // Sorted by frame, at most one point per frame.
    std::vector<AutomationPoint> volume_automation;
    bool show_automation = false;
    // Sorted by timeline_start (stable); clips may overlap and are summed.
    std::vector<Clip> clips;

    // A track with the new-track defaults, the palette colour for `tracks_before`
    // tracks and the next object id.
    static Track create(std::string name, std::size_t tracks_before);

    // Sets the point of `frame` (replacing its gain when it exists, else
    // inserting it in frame order) and returns its index. The gain is clamped to
    // -60..+12 dB; NaN becomes -60. Takes no undo snapshot and does not mark the
    // project: an automation gesture does both once when it begins.
    std::size_t set_automation_point(std::uint64_t frame, float gain_db);

    // Sorts the clips, then gives every pair of overlapping neighbours a
    // crossfade as long as their overlap. Fades are only ever raised; pairs on
    // the same start, or whose overlap is as long as either clip, are left alone.
    void apply_auto_crossfades();
    // Whether apply_auto_crossfades() would change anything (used to leave
    // untouched tracks shared with the undo history).
    bool auto_crossfades_pending() const;

    bool operator==(const Track&) const = default;
};

}  // namespace quillet::core
