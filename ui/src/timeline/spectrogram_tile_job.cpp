// One spectrogram tile, computed on the worker pool.
#include "quillet/ui/timeline/spectrogram_tile_job.hpp"

#include <algorithm>
#include <exception>

#include "quillet/base/log.hpp"
#include "quillet/base/worker_pool.hpp"

namespace quillet::ui {
namespace {

constexpr std::string_view kLog = "quillet_ui::spectrogram";

}  // namespace

void read_mono_frames(const core::Asset& asset, std::uint64_t first, std::span<float> out) {
    const std::uint64_t frames = asset.frames();
    const std::size_t channels = std::max<std::size_t>(asset.channels(), 1);
    const std::span<const float> samples = asset.samples();
    const std::size_t inside =
        first >= frames
            ? 0
            : static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), frames - first));
    if (inside > 0) {
        const float* src = samples.data() + first * channels;
        if (channels == 1) {
            std::copy_n(src, inside, out.begin());
        } else {
            // Channels beyond the first two are not seen in the picture.
            for (std::size_t i = 0; i < inside; ++i)
                out[i] = (src[i * channels] + src[i * channels + 1]) * 0.5f;
        }
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(inside), out.end(), 0.0f);
}

std::vector<std::uint8_t> spectrogram_tile_pixels(const dsp::SpectrogramSettings& settings,
                                                  const SpectrogramTileKey& key,
                                                  const core::Asset& asset) {
    const std::uint64_t frames =
        key.end_frame > key.start_frame ? key.end_frame - key.start_frame : 0;
    const auto width = static_cast<std::size_t>(key.width);
    const auto height = static_cast<std::size_t>(key.height);
    const dsp::SpectrogramPlan plan(settings, asset.sample_rate(), height,
                                    spectrogram_color_table(settings.colormap));
    const std::uint64_t start = key.start_frame;
    const auto columns = dsp::spectrogram_columns(
        plan, frames,
        [&asset, start](std::uint64_t first, std::span<float> out) {
            read_mono_frames(asset, start + first, out);
        },
        width);
    return dsp::spectrogram_transpose(columns, width, height);
}

void spectrogram_tile_job(const SpectrogramTileJob& job, SpectrogramTilePainter paint) {
    SpectrogramTileResult result{{}, job.key};
    try {
        if (job.asset)
            result.pixels = paint(job.settings, job.key, *job.asset);
    } catch (...) {
        // An empty result still releases the key, so the tile can be asked
        // for again and the cache never fills with keys that will not come.
        result.pixels = {};
        base::log_warn(kLog, "a spectrogram tile failed: {}",
                       base::job_failure_text(std::current_exception()));
    }
    job.sender.send(std::move(result));
    job.repaint.request_repaint();
}

void spawn_spectrogram_tile_job(SpectrogramTileJob job) {
    // The failure handler runs only when sending itself threw: it tries once
    // more with nothing to copy but the key.
    base::spawn_job(
        [job] { spectrogram_tile_job(job); },
        [sender = job.sender, key = job.key, repaint = job.repaint](const std::string&) {
            try {
                sender.send(SpectrogramTileResult{{}, key});
            } catch (...) {
            }
            repaint.request_repaint();
        });
}

}  // namespace quillet::ui
