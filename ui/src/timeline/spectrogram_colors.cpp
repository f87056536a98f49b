// The four colour maps of the spectrogram, each made of a few stops and
// spread over 256 entries by linear interpolation.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "quillet/ui/timeline/spectrogram_tile_job.hpp"

namespace quillet::ui {
namespace {

// One colour at a position in [0, 1] of the map; each map lists its stops in ascending position.
struct Stop {
    float at;
    std::uint8_t r, g, b;
};

constexpr Stop kMagma[] = {{0.0f, 8, 8, 16},      {0.2f, 34, 17, 80},    {0.45f, 114, 31, 129},
                           {0.68f, 205, 64, 113}, {0.86f, 248, 148, 65}, {1.0f, 252, 253, 191}};
constexpr Stop kInferno[] = {{0.0f, 6, 5, 12},      {0.22f, 59, 15, 112}, {0.48f, 140, 41, 129},
                             {0.72f, 222, 73, 104}, {0.88f, 251, 155, 6}, {1.0f, 252, 255, 164}};
constexpr Stop kClassic[] = {{0.0f, 18, 22, 34},
                             {0.25f, 48, 68, 160},
                             {0.5f, 175, 42, 162},
                             {0.75f, 235, 68, 52},
                             {1.0f, 255, 245, 220}};
constexpr Stop kMono[] = {{0.0f, 10, 12, 16}, {1.0f, 245, 248, 255}};

std::uint8_t channel_between(std::uint8_t a, std::uint8_t b, float u) {
    // b - a is computed in float, so a falling channel interpolates downward instead of wrapping.
    const float v = std::round(static_cast<float>(a) + u * (static_cast<float>(b) - a));
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

dsp::ColorTable build(std::span<const Stop> stops) {
    dsp::ColorTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Entry i sits at i / 255, so entries 0 and 255 land exactly on the first and last stops.
        const float x = static_cast<float>(i) / 255.0f;
        // Black marks a position no pair of stops covers.
        table[i] = {0, 0, 0, 255};
        for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
            const Stop& lo = stops[k];
            const Stop& hi = stops[k + 1];
            // A position on a shared stop matches the lower pair first. In the mono map, entry 128
            // sits at 0.502, and red becomes round(10 + 0.502 × 235) = 128.
            if (lo.at <= x && x <= hi.at) {
                // The floor on the width avoids a division by zero when two stops share one
                // position.
                const float u = (x - lo.at) / std::max(hi.at - lo.at, 0.000001f);
                table[i] = {channel_between(lo.r, hi.r, u), channel_between(lo.g, hi.g, u),
                            channel_between(lo.b, hi.b, u), 255};
                break;
            }
        }
    }
    return table;
}

}  // namespace

const dsp::ColorTable& spectrogram_color_table(dsp::Colormap colormap) {
    // The tables are built once, on the first call, and the colormap value indexes them in this
    // order.
    static const std::array<dsp::ColorTable, 4> tables = {build(kMagma), build(kInferno),
                                                          build(kClassic), build(kMono)};
    const auto i = static_cast<std::size_t>(colormap);
    // An out-of-range colormap falls back to the first table.
    return tables[i < tables.size() ? i : 0];
}

}  // namespace quillet::ui
