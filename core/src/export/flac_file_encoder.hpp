#pragma once

#include "quillet/core/stereo_file_encoder.hpp"

namespace quillet::core {

CoreResult<std::unique_ptr<StereoFileEncoder>> open_flac_encoder(const std::filesystem::path& path,
                                                                 std::uint32_t sample_rate,
                                                                 std::uint64_t total_frames);

}  // namespace quillet::core
