// The spectrogram transform behind the timeline view's tiles: one short-time
// spectrum per column of a tile, mapped through a colour table to RGBA pixels.
//
// A tile job builds a SpectrogramPlan from the display settings, then calls
// spectrogram_columns (every column as a vertical strip, top row first) and
// spectrogram_transpose (the strips as a row-major image). Both fan out over
// the shared worker pool; the plan, the samples and the colour table are only
// read, so one plan may serve several tiles at once.
//
// A tile may cover hours of audio while its pixels need only N frames per
// column. The reader form of spectrogram_columns asks for exactly those frames,
// so the memory of a tile never grows with the range it shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "quillet/dsp/fft.hpp"
#include "quillet/dsp/spectrogram_settings.hpp"

namespace quillet::dsp {

using Rgba = std::array<std::uint8_t, 4>;
// Index 0 paints the floor of the displayed range, 255 its ceiling.
using ColorTable = std::array<Rgba, 256>;

struct SpectrogramRow {
    std::size_t lo;  // the two bins the row's frequency falls between
    std::size_t hi;
    float frac;  // position between them
};

struct SpectrogramPlan {
    // The next power of two at or above the settings' size clamped to
    // 256..4096; rows for a tile `height` rows high (at least 1) at the
    // asset's rate. Obtains the shared transform plan (may lock).
    SpectrogramPlan(const SpectrogramSettings& settings, std::uint32_t sample_rate,
                    std::size_t height, const ColorTable& colors);

    std::size_t fft_size;
    std::vector<float> window;  // periodic Hann
    FftPlan fft;                // real input, fft_size points
    float power_scale;          // (4 / N)^2: a full-scale sine reads about 0 dB
    float floor_db;
    float inv_range;                   // 1 / (ceiling - floor), the range at least 6 dB
    std::vector<SpectrogramRow> rows;  // top row (highest frequency) first
    ColorTable lut;
};

// Fills `out` with the mono frames [first, first + out.size()) of a tile's
// range, counted from the range's first frame. Only frames inside the range are
// asked for. Called from several worker threads at once, at most fft_size
// frames per call.
using SpectrogramFrameReader = std::function<void(std::uint64_t first, std::span<float> out)>;

// Every column of a tile over a range of `frames` mono frames, read through
// `read`. Returns `width` strips of rows.size() x 4 bytes, strip c holding
// column c from the top row down. Column c is centred on frame
// trunc((c + 0.5) / width x frames) and reads zeros outside the range. An
// empty result for width 0. Allocates the strips and one transform's buffers
// per worker, whatever the range.
std::vector<std::uint8_t> spectrogram_columns(const SpectrogramPlan& plan, std::uint64_t frames,
                                              const SpectrogramFrameReader& read,
                                              std::size_t width);

// The same over mono samples held whole (the range is samples.size() frames);
// byte for byte what the reader form gives for a reader of these samples.
std::vector<std::uint8_t> spectrogram_columns(const SpectrogramPlan& plan,
                                              std::span<const float> samples, std::size_t width);

// The strips as a row-major RGBA image: height rows of width x 4 bytes, row 0
// at the top. `columns` holds width x height x 4 bytes.
std::vector<std::uint8_t> spectrogram_transpose(std::span<const std::uint8_t> columns,
                                                std::size_t width, std::size_t height);

}  // namespace quillet::dsp
