/*
 * Picks the encoder for an export format, and in the path overload creates the output file before
 * handing its descriptor on. The descriptor overload only dispatches on the container. The path
 * overload checks the WAV size limit, opens the file truncated, then calls the descriptor
 * overload.
 */
#include "quillet/core/stereo_file_encoder.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "export/flac_file_encoder.hpp"
#include "export/m4a_file_encoder.hpp"
#include "export/wav_file_encoder.hpp"

namespace quillet::core {
namespace {

// Turns an errno from opening the output into the error the chosen format reports. A WAV export
// gets the strerror text as an encoding error. Every format keeps io_errno's cause, or Unwritable
// when it gave none.
CoreError file_creation_error(const ExportFormat& format, int err) {
    // The WAV writer reports its own failures as encoding errors.
    const CoreError io =
        CoreError::io_errno(err).with_cause_if_unspecified(CoreErrorCause::Unwritable);
    if (format.container == ExportFormat::kWav)
        return CoreError::encode(std::strerror(err)).with_cause(io.cause());
    return io;
}

}  // namespace

CoreResult<std::unique_ptr<StereoFileEncoder>> open_stereo_encoder(int fd,
                                                                   const ExportFormat& format,
                                                                   std::uint32_t sample_rate,
                                                                   std::uint64_t total_frames) {
    // Any container other than FLAC or M4A, an unknown value included, goes to the WAV encoder,
    // which maps an out-of-range wav_format to 24-bit.
    switch (format.container) {
        case ExportFormat::kFlac:
            return open_flac_encoder(fd, sample_rate, total_frames);
        case ExportFormat::kM4a:
            return open_m4a_encoder(fd, sample_rate, format.aac_kbps);
        default:
            return open_wav_encoder(fd, format.wav_format, sample_rate, total_frames);
    }
}

CoreResult<std::unique_ptr<StereoFileEncoder>> open_stereo_encoder(
    const std::filesystem::path& path, const ExportFormat& format, std::uint32_t sample_rate,
    std::uint64_t total_frames) {
    // Checked before the open, so a refused WAV leaves no new or truncated file at path.
    if (format.container == ExportFormat::kWav) {
        if (auto refusal = wav_size_refusal(format.wav_format, total_frames))
            return tl::unexpected(std::move(*refusal));
    }
    // O_TRUNC empties an existing file at path; 0666 is reduced by the process umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return tl::unexpected(file_creation_error(format, errno));
    return open_stereo_encoder(fd, format, sample_rate, total_frames);
}

}  // namespace quillet::core
