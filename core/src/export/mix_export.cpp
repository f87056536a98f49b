#include "quillet/core/mix_export.hpp"

#include <vector>

#include "quillet/core/stereo_file_encoder.hpp"

namespace quillet::core {
namespace {

// Asks `fill` for consecutive blocks, zeroed first, and hands them to the
// encoder of `format`.
template <class Fill>
CoreResult<void> encode_blocks(const std::filesystem::path& path, const ExportFormat& format,
                               std::uint32_t sample_rate, std::uint64_t total_frames, Fill&& fill) {
    auto encoder = open_stereo_encoder(path, format, sample_rate, total_frames);
    if (!encoder)
        return tl::unexpected(encoder.error());
    std::vector<float> left(kMixBlockFrames);
    std::vector<float> right(kMixBlockFrames);
    for (std::uint64_t done = 0; done < total_frames;) {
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
    return (*encoder)->finish();
}

}  // namespace

CoreResult<void> encode_mix_to_file(const std::filesystem::path& path, const ExportFormat& format,
                                    std::uint32_t sample_rate, std::uint64_t total_frames,
                                    MixRenderCursor& source) {
    return encode_blocks(path, format, sample_rate, total_frames,
                         [&](std::span<float> l, std::span<float> r) { source.next_block(l, r); });
}

CoreResult<void> encode_track_to_file(const std::filesystem::path& path, const ExportFormat& format,
                                      std::uint32_t sample_rate, std::uint64_t total_frames,
                                      TrackRenderContext& source) {
    return encode_blocks(
        path, format, sample_rate, total_frames,
        [&](std::span<float> l, std::span<float> r) { render_track_block(source, l, r); });
}

CoreResult<void> export_mix_range(Project project, const std::filesystem::path& path,
                                  const ExportFormat& format, std::uint64_t start,
                                  std::uint64_t end) {
    if (end <= start)
        return tl::unexpected(CoreError::no_frames());
    const std::uint32_t rate = project.sample_rate;
    // The context destroys the render's plug-ins when it goes, whatever the
    // encoder returned.
    MixRenderContext context(std::move(project), end);
    MixRenderCursor cursor(context, start);
    return encode_mix_to_file(path, format, rate, end - start, cursor);
}

}  // namespace quillet::core
