// Writers of finished stereo audio files: WAV (16-bit dithered, 24-bit, 32-bit
// float), FLAC 24-bit and AAC in M4A. The export renders blocks and hands them
// over one by one, so no format ever holds the whole export in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "quillet/core/core_error.hpp"
#include "quillet/core/export_format.hpp"

namespace quillet::core {

class StereoFileEncoder {
  public:
    virtual ~StereoFileEncoder() = default;
    // Appends min(left.size(), right.size()) frames.
    virtual CoreResult<void> write(std::span<const float> left, std::span<const float> right) = 0;
    // Completes the file (sizes, trailing data). Nothing may be written afterwards.
    virtual CoreResult<void> finish() = 0;
};

// Opens the encoder of `format` for a file of `total_frames` frames at `sample_rate`,
// created (or emptied) at `path`. Formats that must know the length up front (WAV
// sizes) refuse what they cannot hold before the file is made.
CoreResult<std::unique_ptr<StereoFileEncoder>> open_stereo_encoder(
    const std::filesystem::path& path, const ExportFormat& format, std::uint32_t sample_rate,
    std::uint64_t total_frames);
// The same over `fd`, an empty file open for reading and writing, which the
// encoder owns and closes (on failure too). Once `finish` returned, everything
// the encoder wrote has reached the file.
CoreResult<std::unique_ptr<StereoFileEncoder>> open_stereo_encoder(int fd,
                                                                   const ExportFormat& format,
                                                                   std::uint32_t sample_rate,
                                                                   std::uint64_t total_frames);

// The in-process AAC encoder's name, as the error texts show it.
inline constexpr std::string_view kAacEncoderName = "FFmpeg AAC";

// Sample conversions shared by the integer formats. Non-finite samples never reach
// an integer: NaN becomes 0 and an infinity full scale.
inline float sanitize_sample(float x) {
    if (x != x)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    if (x < -1.0f)
        return -1.0f;
    return x;
}

// Clamped to [-1, 1], scaled by 8388607, rounded half away from zero.
std::int32_t to_int24(float sample);

// The 16-bit dither generator: one state per file, four steps per stereo frame.
class DitherGenerator {
  public:
    static constexpr std::uint64_t kSeed = 0x123456789ABCDEF0ull;
    // The triangular dither value for one sample (two generator steps).
    double next() {
        const double a = static_cast<double>(step() >> 40) / 16777216.0;
        const double b = static_cast<double>(step() >> 40) / 16777216.0;
        return (a - b) * (1.0 / 32768.0);
    }

  private:
    std::uint64_t step() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_;
    }
    std::uint64_t state_ = kSeed;
};

// sample + dither, clamped to [-1, 1], scaled by 32767, rounded half away from
// zero and clamped to the 16-bit range.
std::int16_t to_int16_dithered(float sample, DitherGenerator& dither);

}  // namespace quillet::core
