#include "quillet/core/mix_export.hpp"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "export/encoder_thread.hpp"
#include "export/wav_file_encoder.hpp"
#include "quillet/core/stereo_file_encoder.hpp"
#include "replacement_file.hpp"

namespace quillet::core {
namespace {

// Asks `fill` for consecutive blocks, zeroed first, and hands them to the
// encoder of `format`, which writes a temporary file beside `path`. Only a
// complete file, on disk, replaces `path`; a failure or a cancel removes the
// temporary file and leaves whatever was at `path` as it was.
template <class Fill>
CoreResult<void> encode_blocks(const std::filesystem::path& path, const ExportFormat& format,
                               std::uint32_t sample_rate, std::uint64_t total_frames,
                               const std::atomic<bool>* cancel, Fill&& fill) {
    if (format.container == ExportFormat::kWav) {
        // Refused before a temporary file is made.
        if (auto refusal = wav_size_refusal(format.wav_format, total_frames))
            return tl::unexpected(std::move(*refusal));
    }
    auto temp = ReplacementFile::create(path, export_temp_suffix(path));
    if (!temp) {
        const CoreError error = temp.error().with_cause_if_unspecified(CoreErrorCause::Unwritable);
        // The WAV writer reports its own failures as encoding errors.
        if (format.container == ExportFormat::kWav && error.kind() == CoreErrorKind::Io)
            return tl::unexpected(CoreError::encode(error.payload()).with_cause(error.cause()));
        return tl::unexpected(error);
    }
    const int fd = ::fcntl(temp->fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    auto encoder = open_stereo_encoder(fd, format, sample_rate, total_frames);
    if (!encoder)
        return tl::unexpected(encoder.error());
    // FLAC and AAC cost a good part of the render on one thread: they encode on
    // a thread of their own while the next blocks render. WAV only converts.
    if (format.container != ExportFormat::kWav)
        *encoder = std::make_unique<EncoderThread>(std::move(*encoder));
    std::vector<float> left(kMixBlockFrames);
    std::vector<float> right(kMixBlockFrames);
    for (std::uint64_t done = 0; done < total_frames;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            return tl::unexpected(export_cancelled());
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kMixBlockFrames, total_frames - done));
        std::fill_n(left.data(), n, 0.0f);
        std::fill_n(right.data(), n, 0.0f);
        const std::span<float> l(left.data(), n);
        const std::span<float> r(right.data(), n);
        fill(l, r);
        if (auto written = (*encoder)->write(l, r); !written)
            return written;
        done += n;
    }
    if (auto finished = (*encoder)->finish(); !finished)
        return finished;
    encoder->reset();
    if (auto synced = temp->sync_and_close(); !synced)
        return synced;
    return temp->replace_target();
}

}  // namespace

CoreError export_cancelled() {
    return CoreError::io_errno(ECANCELED);
}

CoreResult<void> encode_mix_to_file(const std::filesystem::path& path, const ExportFormat& format,
                                    std::uint32_t sample_rate, std::uint64_t total_frames,
                                    MixRenderCursor& source, const std::atomic<bool>* cancel) {
    return encode_blocks(path, format, sample_rate, total_frames, cancel,
                         [&](std::span<float> l, std::span<float> r) { source.next_block(l, r); });
}

CoreResult<void> encode_track_to_file(const std::filesystem::path& path, const ExportFormat& format,
                                      std::uint32_t sample_rate, std::uint64_t total_frames,
                                      TrackRenderContext& source, const std::atomic<bool>* cancel) {
    return encode_blocks(
        path, format, sample_rate, total_frames, cancel,
        [&](std::span<float> l, std::span<float> r) { render_track_block(source, l, r); });
}

CoreResult<void> export_mix_range(Project project, const std::filesystem::path& path,
                                  const ExportFormat& format, std::uint64_t start,
                                  std::uint64_t end, const std::atomic<bool>* cancel) {
    if (end <= start)
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));
    const std::uint32_t rate = project.sample_rate;
    // The context destroys the render's plug-ins when it goes, whatever the
    // encoder returned.
    MixRenderContext context(std::move(project), end);
    MixRenderCursor cursor(context, start);
    return encode_mix_to_file(path, format, rate, end - start, cursor, cancel);
}

}  // namespace quillet::core
