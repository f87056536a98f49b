#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quillet/core/stereo_file_encoder.hpp"
#include "quillet/core/temp_file.hpp"

namespace quillet::core {

// The header of a stereo WAV of `frames` frames (exposed for the golden test).
std::vector<std::uint8_t> wav_header(std::uint8_t wav_format, std::uint32_t sample_rate,
                                     std::uint32_t frames);
// The header of a 32-bit float WAV of `channels` channels: RIFF while the
// sizes fit its 32-bit fields, RF64 (with a "ds64" chunk) beyond.
std::vector<std::uint8_t> float_wav_header(std::uint32_t sample_rate, std::uint16_t channels,
                                           std::uint64_t frames);
// The whole file's size in bytes, saturating.
std::uint64_t wav_file_bytes(std::uint8_t wav_format, std::uint64_t frames);

// The refusal of a WAV whose sizes would not fit RIFF's 32-bit fields.
std::optional<CoreError> wav_size_refusal(std::uint8_t wav_format, std::uint64_t total_frames);

// Writes through `fd` (an empty file open for writing, owned and closed by the
// encoder).
CoreResult<std::unique_ptr<StereoFileEncoder>> open_wav_encoder(int fd, std::uint8_t wav_format,
                                                                std::uint32_t sample_rate,
                                                                std::uint64_t total_frames);

}  // namespace quillet::core
