#pragma once

#include <cstdint>
#include <vector>

#include "quillet/core/stereo_file_encoder.hpp"
#include "quillet/core/temp_file.hpp"

namespace quillet::core {

// The header of a stereo WAV of `frames` frames (exposed for the golden test).
std::vector<std::uint8_t> wav_header(std::uint8_t wav_format, std::uint32_t sample_rate,
                                     std::uint32_t frames);
// The whole file's size in bytes, saturating.
std::uint64_t wav_file_bytes(std::uint8_t wav_format, std::uint64_t frames);

CoreResult<std::unique_ptr<StereoFileEncoder>> open_wav_encoder(const std::filesystem::path& path,
                                                                std::uint8_t wav_format,
                                                                std::uint32_t sample_rate,
                                                                std::uint64_t total_frames);

}  // namespace quillet::core
