#pragma once

#include "quillet/core/stereo_file_encoder.hpp"

namespace quillet::core {

// AAC in an M4A container, encoded in process with libavcodec's AAC encoder and
// libavformat's MP4 muxer, writing through `fd` (an empty file open for reading
// and writing, owned and closed by the encoder).
CoreResult<std::unique_ptr<StereoFileEncoder>> open_m4a_encoder(int fd, std::uint32_t sample_rate,
                                                                std::uint32_t aac_kbps);

}  // namespace quillet::core
