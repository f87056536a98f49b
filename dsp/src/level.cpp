#include "quillet/dsp/level.hpp"

#include <algorithm>

namespace quillet::dsp {

void level_db(std::span<const float> peaks, std::span<float> out) noexcept {
    const std::size_t n = std::min(peaks.size(), out.size());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = level_db(peaks[i]);
}

void db_to_gain(std::span<const float> db, std::span<float> out) noexcept {
    const std::size_t n = std::min(db.size(), out.size());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = db_to_gain(db[i]);
}

}  // namespace quillet::dsp
