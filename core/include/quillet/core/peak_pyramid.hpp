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

// Summarises interleaved samples of `channels` channels (at least 1), in
// parallel on the worker pool, chunk by chunk of 16384 frames: each chunk's
// level-0 entries and then the upper entries they cover. The call blocks until
// it is done.
PeakPyramid build_peak_pyramid(std::span<const float> samples, unsigned channels);

// The same pyramid, entry for entry, from samples handed over in order, block
// by block: a producer that writes a sample file summarises each block while it
// is still in cache instead of reading the file back. One thread at a time.
class PeakPyramidBuilder {
  public:
    explicit PeakPyramidBuilder(unsigned channels);
    // Interleaved samples; a trailing partial frame is ignored.
    void add(std::span<const float> samples);
    // The pyramid of everything added (no levels when nothing was).
    PeakPyramid finish() &&;

  private:
    void summarise(const float* chunk, std::size_t frames);
    unsigned channels_;
    std::vector<float> stage_;  // one chunk
    std::size_t staged_ = 0;    // frames in stage_
    std::uint64_t frames_ = 0;  // frames summarised
    std::vector<PeakLevel> levels_;
};

// Combines consecutive entries into one: min of mins, max of maxes (NaN
// ignored), rms as the root of the mean of the squared rms values.
PeakEntry combine_peak_entries(std::span<const PeakEntry> entries);

}  // namespace quillet::core
