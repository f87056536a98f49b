// Finding and shortening the pauses of a stretch of the project: the settings
// of the truncate-silence dialog, its report, and the window analysis that
// decides which frames stay.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillet/core/selection.hpp"

namespace quillet::core {

struct SilenceSettings {
    // A 10 ms window quieter than this (dBFS) is silent.
    float threshold_db = -35.0f;
    // Shortest silent run that is shortened; never negative.
    float min_silence_secs = 0.45f;
    // Silence left in place of each shortened run (at most min_silence_secs).
    float keep_secs = 0.15f;

    bool operator==(const SilenceSettings&) const = default;
};

struct SilenceReport {
    // Kept ranges minus one (0 when at most one range is kept).
    std::uint64_t gaps = 0;
    double total_secs = 0.0;
    double kept_secs = 0.0;
    double removed_secs = 0.0;

    bool operator==(const SilenceReport&) const = default;
};

// The plain sum of the clip renders of the unmuted tracks in scope over
// [start, end): no solo, gain, pan, automation, strip or inserts.
struct AnalysisMix {
    // The one track analysed; none means every track.
    std::optional<std::uint64_t> scope;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::vector<float> left;
    std::vector<float> right;
};

// The frame ranges to keep, relative to the buffers' start: ascending,
// non-empty, non-overlapping; [0, n) when nothing is silent long enough, and
// empty only when n (the shorter buffer's length) is 0. A rate below 8000 Hz
// counts as 8000.
std::vector<FrameRange> detect_keep_ranges(std::span<const float> left,
                                           std::span<const float> right, std::uint32_t sample_rate,
                                           const SilenceSettings& settings);

}  // namespace quillet::core
