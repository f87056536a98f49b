#include "quillet/dsp/level.hpp"

#include <algorithm>
#include <cmath>

namespace quillet::dsp {

namespace {
// 20·log10(x) = 20·log10(2)·log2(x) and 10^(dB/20) = 2^(dB·log2(10)/20): the
// base-2 functions are the fast ones in the C library.
constexpr float kDbPerOctave = 6.02059991327962f;
constexpr float kOctavesPerDb = 0.166096404744368f;
}  // namespace

void level_db(std::span<const float> peaks, std::span<float> out) noexcept {
    const std::size_t n = std::min(peaks.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float p = peaks[i];
        out[i] = p > 0.000001f ? kDbPerOctave * std::log2(p) : -120.0f;
    }
}

void db_to_gain(std::span<const float> db, std::span<float> out) noexcept {
    const std::size_t n = std::min(db.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float d = db[i];
        out[i] = d <= -120.0f ? 0.0f : std::exp2(d * kOctavesPerDb);
    }
}

}  // namespace quillet::dsp
