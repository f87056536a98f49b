// Waveform summaries: five levels of per-channel (min, max, rms) at 64, 256,
// 1024, 4096 and 16384 frames per entry, built once when an asset is made.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillet::core {

struct PeakEntry {
    float min = 0.0f;
    float max = 0.0f;
    float rms = 0.0f;
    bool operator==(const PeakEntry&) const = default;
};

struct PeakLevel {
    // One vector per channel, channel 0 first; all the same length. Entry i
    // covers frames [i * frames_per_entry, min((i + 1) * frames_per_entry, frames)).
    std::vector<std::vector<PeakEntry>> entries;
    std::uint64_t frames_per_entry = 0;
};

struct PeakPyramid {
    // Increasing frames_per_entry; empty for audio without frames.
    std::vector<PeakLevel> levels;
};

inline constexpr std::uint64_t kPeakBaseFrames = 64;
inline constexpr int kPeakLevels = 5;

// Summarises interleaved samples of `channels` channels (at least 1). Level 0 is
// computed in parallel on the worker pool; the call blocks until it is done.
PeakPyramid build_peak_pyramid(std::span<const float> samples, unsigned channels);

// Combines consecutive entries into one: min of mins, max of maxes (NaN
// ignored), rms as the root of the mean of the squared rms values.
PeakEntry combine_peak_entries(std::span<const PeakEntry> entries);

}  // namespace quillet::core
