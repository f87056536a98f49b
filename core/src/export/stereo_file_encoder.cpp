#include "quillet/core/stereo_file_encoder.hpp"

#include "export/flac_file_encoder.hpp"
#include "export/m4a_file_encoder.hpp"
#include "export/wav_file_encoder.hpp"

namespace quillet::core {

CoreResult<std::unique_ptr<StereoFileEncoder>> open_stereo_encoder(
    const std::filesystem::path& path, const ExportFormat& format, std::uint32_t sample_rate,
    std::uint64_t total_frames) {
    switch (format.container) {
        case ExportFormat::kFlac:
            return open_flac_encoder(path, sample_rate, total_frames);
        case ExportFormat::kM4a:
            return open_m4a_encoder(path, sample_rate, format.aac_kbps);
        default:
            return open_wav_encoder(path, format.wav_format, sample_rate, total_frames);
    }
}

}  // namespace quillet::core
