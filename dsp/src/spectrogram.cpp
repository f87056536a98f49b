/*
 * Renders audio as a spectrogram image of RGBA bytes. A SpectrogramPlan fixes the FFT size, Hann
 * window, power scale, dB-to-colour mapping and the map from image rows to frequency bins.
 * spectrogram_columns splits the image width into chunks over the worker pool. For each column it
 * reads one window of frames centred on that column's slice of the range, transforms it, converts
 * the bins to dB and writes one RGBA strip, top row first. The result is column-major, so
 * spectrogram_transpose is needed to turn it into a row-major image of the same width and height.
 */
#include "quillet/dsp/spectrogram.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "quillet/base/worker_pool.hpp"

namespace quillet::dsp {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
// Columns (or image rows) per work item: enough to amortise each worker's
// transform buffers, small enough to spread a tile over the pool.
constexpr std::size_t kColumnsPerChunk = 8;
constexpr std::size_t kRowsPerChunk = 32;

// Row 0 is the top, at the Nyquist frequency, and the last row is the lowest frequency, giving
// each row two neighbouring bins and a blend fraction. For example, linear, height 3, 48000 Hz and
// 1025 bins: row 1 has a = 0.5, f = 12000 and p = 512, so lo = 512, hi = 513 and frac = 0.
std::vector<SpectrogramRow> row_map(std::size_t height, std::size_t bins, float sample_rate,
                                    bool log_frequency) {
    // Because the Nyquist frequency is held at 1000 Hz or more, the log scale's bottom edge is
    // always 30 Hz.
    const float nyquist = std::max(0.5f * sample_rate, 1000.0f);
    const float low = std::min(0.1f * nyquist, 30.0f);
    const float d = height < 3 ? 1.0f : static_cast<float>(height - 1);
    const float last_bin = static_cast<float>(bins - 1);
    const float log_span = std::log(nyquist / low);
    std::vector<SpectrogramRow> rows(height);
    for (std::size_t r = 0; r < height; ++r) {
        const float a = 1.0f - static_cast<float>(r) / d;
        const float f = log_frequency ? low * std::exp(log_span * a) : nyquist * a;
        const float p = std::clamp((f / nyquist) * last_bin, 0.0f, last_bin);
        const auto lo = static_cast<std::size_t>(std::floor(p));
        // hi is held to the last bin, so the top row reads that bin with frac 0.
        rows[r] = SpectrogramRow{lo, std::min(lo + 1, bins - 1), p - static_cast<float>(lo)};
    }
    return rows;
}

// The colour index of a level: (v - floor) / range in 0..1, rounded to 0..255.
// NaN (a non-finite sample in the tile) paints as the floor rather than
// indexing outside the table.
std::size_t color_index(float v, float floor_db, float inv_range) {
    // For example, floor -120 dB and range 120 dB: v = -60 gives t = 0.5, which rounds to index
    // 128.
    const float t = (v - floor_db) * inv_range;
    if (!(t > 0.0f))
        return 0;
    if (t >= 1.0f)
        return 255;
    return std::min<std::size_t>(static_cast<std::size_t>(std::lround(t * 255.0f)), 255);
}

}  // namespace

SpectrogramPlan::SpectrogramPlan(const SpectrogramSettings& settings, std::uint32_t sample_rate,
                                 std::size_t height, const ColorTable& colors)
    : fft_size(std::bit_ceil(std::clamp<std::uint32_t>(settings.fft_size, 256, 4096))),
      window(fft_size),
      fft(FftPlan::get(FftKind::RealForward, fft_size, FftPlacement::OutOfPlace)),
      power_scale((4.0f / static_cast<float>(fft_size)) * (4.0f / static_cast<float>(fft_size))),
      floor_db(settings.floor_db),
      inv_range(1.0f / std::max(settings.ceiling_db - settings.floor_db, 6.0f)),
      rows(row_map(std::max<std::size_t>(height, 1), fft_size / 2 + 1,
                   static_cast<float>(sample_rate), settings.log_frequency)),
      lut(colors) {
    for (std::size_t i = 0; i < fft_size; ++i) {
        // This is a periodic Hann window, dividing by N rather than N - 1.
        window[i] =
            0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(fft_size)));
    }
}

std::vector<std::uint8_t> spectrogram_columns(const SpectrogramPlan& plan, std::uint64_t frames,
                                              const SpectrogramFrameReader& read,
                                              std::size_t width) {
    const std::size_t height = plan.rows.size();
    const std::size_t strip = height * 4;
    std::vector<std::uint8_t> out(width * strip);
    // Without an FFT plan the columns stay all zero bytes.
    if (width == 0 || !plan.fft)
        return out;

    const std::size_t n = plan.fft_size;
    const std::size_t bins = n / 2 + 1;
    // Capping the span at half the int64 range keeps centre + n from overflowing.
    const auto span = static_cast<std::int64_t>(
        std::min<std::uint64_t>(frames, std::numeric_limits<std::int64_t>::max() / 2));
    base::parallel_for_chunks(width, kColumnsPerChunk, [&](std::size_t begin, std::size_t end) {
        // Each worker's own buffers, reused across its run of columns.
        FftBuffer<float> in(n);
        FftBuffer<Complex> spectrum(bins);
        std::vector<float> db(bins);
        for (std::size_t c = begin; c < end; ++c) {
            // Each column's centre is taken at the middle of its slice: width 100 over 48000
            // frames puts column 0 at frame 240.
            const double centre_pos = (static_cast<double>(c) + 0.5) / static_cast<double>(width) *
                                      static_cast<double>(span);
            const auto centre = span == 0 ? std::int64_t{0} : static_cast<std::int64_t>(centre_pos);
            // Near the ends, start falls before 0 or the window runs past the span; the zeroed
            // parts of the buffer stand for those frames.
            const std::int64_t start = centre - static_cast<std::int64_t>(n / 2);
            // The part of the window inside the range is read; the rest is silence.
            const std::int64_t from = std::clamp<std::int64_t>(start, 0, span);
            const std::int64_t to =
                std::clamp<std::int64_t>(start + static_cast<std::int64_t>(n), 0, span);
            in.fill_zero();
            if (to > from) {
                read(static_cast<std::uint64_t>(from),
                     std::span<float>(in.data() + (from - start),
                                      static_cast<std::size_t>(to - from)));
            }
            for (std::size_t j = 0; j < n; ++j)
                in[j] *= plan.window[j];
            plan.fft.execute(in.data(), spectrum.data());
            for (std::size_t k = 0; k < bins; ++k) {
                const float p = std::norm(spectrum[k]) * plan.power_scale;
                // Powers at or below 1e-14 are pinned to -140 dB so the logarithm never sees zero.
                db[k] = p <= 1e-14f ? -140.0f : 10.0f * std::log10(p);
            }
            std::uint8_t* dst = out.data() + c * strip;
            for (const SpectrogramRow& row : plan.rows) {
                const float v = db[row.lo] + row.frac * (db[row.hi] - db[row.lo]);
                const Rgba& color = plan.lut[color_index(v, plan.floor_db, plan.inv_range)];
                std::memcpy(dst, color.data(), 4);
                dst += 4;
            }
        }
    });
    return out;
}

std::vector<std::uint8_t> spectrogram_columns(const SpectrogramPlan& plan,
                                              std::span<const float> samples, std::size_t width) {
    return spectrogram_columns(
        plan, samples.size(),
        [samples](std::uint64_t first, std::span<float> out) {
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), out.size(),
                        out.begin());
        },
        width);
}

std::vector<std::uint8_t> spectrogram_transpose(std::span<const std::uint8_t> columns,
                                                std::size_t width, std::size_t height) {
    std::vector<std::uint8_t> image(width * height * 4);
    // When the column buffer is too short, the image is returned all zero.
    if (image.empty() || columns.size() < image.size())
        return image;
    // Each row writes only its own part of the image, so the chunks never overlap.
    base::parallel_for_chunks(height, kRowsPerChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            std::uint8_t* dst = image.data() + r * width * 4;
            for (std::size_t c = 0; c < width; ++c) {
                std::memcpy(dst + c * 4, columns.data() + (c * height + r) * 4, 4);
            }
        }
    });
    return image;
}

}  // namespace quillet::dsp
