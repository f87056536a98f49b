#pragma once

#include "quillet/core/stereo_file_encoder.hpp"

namespace quillet::core {

// Writes through `fd` (an empty file open for reading and writing, owned and
// closed by the encoder).
CoreResult<std::unique_ptr<StereoFileEncoder>> open_flac_encoder(int fd, std::uint32_t sample_rate,
                                                                 std::uint64_t total_frames);

}  // namespace quillet::core
