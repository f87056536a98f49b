// The window analysis behind silence detection, split so that the analysis of
// a project stretch can mark its windows block by block (and in parallel)
// without ever holding the whole mix: a pass that marks each 10 ms window
// silent or not, then a walk over the marks that finds the long silent runs and
// turns them into keep ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quillet/core/selection.hpp"
#include "quillet/core/silence.hpp"

namespace quillet::core {

struct SilenceWindowing {
    // Frames per analysis window (10 ms).
    std::uint64_t window = 480;
    // Shortest silent run that is shortened.
    std::uint64_t min_run = 21600;
    // Silence kept at the start and at the end of a shortened run.
    std::uint64_t head = 3600;
    std::uint64_t tail = 3600;
    double threshold_db = -35.0;

    // A rate below 8000 Hz counts as 8000.
    static SilenceWindowing make(std::uint32_t sample_rate, const SilenceSettings& settings);

    std::size_t window_count(std::uint64_t frames) const {
        return static_cast<std::size_t>((frames + window - 1) / window);
    }
};

// Marks the windows of frames [0, count) of the two channels: window k covers
// [k * window, min((k + 1) * window, count)); silent[k] becomes 1 when its
// level is below the threshold, else 0. `silent` holds window_count(count)
// entries.
void mark_silent_windows(const float* left, const float* right, std::size_t count,
                         const SilenceWindowing& w, std::uint8_t* silent) noexcept;

// The level in dB of each window of frames [0, count), as mark_silent_windows
// compares it with the threshold (-120 for a window at or below 1e-6 RMS).
// `level` holds window_count(count) entries.
void measure_window_levels(const float* left, const float* right, std::size_t count,
                           std::uint64_t window, double* level) noexcept;

// The keep ranges of a stretch of `frames` frames whose windows are marked.
std::vector<FrameRange> keep_ranges_from_windows(std::span<const std::uint8_t> silent,
                                                 std::uint64_t frames, const SilenceWindowing& w);

// Sum of the keep ranges' lengths.
std::uint64_t kept_frames(std::span<const FrameRange> ranges);

// The report of a stretch of `total` frames that keeps `keep`.
SilenceReport silence_report(std::uint64_t total, std::span<const FrameRange> keep,
                             std::uint32_t sample_rate);

}  // namespace quillet::core
