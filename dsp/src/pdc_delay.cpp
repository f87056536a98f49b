/*
 * Stereo fixed delay of delay_ frames: each incoming sample is swapped with the one stored in a
 * circular line at pos_, and pos_ then advances. set_delay reallocates and zeroes the lines; reset
 * only zeroes them.
 */
#include "quillet/dsp/pdc_delay.hpp"

#include <algorithm>
#include <utility>

namespace quillet::dsp {

void PdcDelay::set_delay(std::size_t n) {
    if (n == delay_)
        return;
    delay_ = n;
    line_l_.assign(n, 0.0f);
    line_r_.assign(n, 0.0f);
    // A zero delay frees the lines, and process then returns at once.
    if (n == 0) {
        line_l_.shrink_to_fit();
        line_r_.shrink_to_fit();
    }
    pos_ = 0;
}

void PdcDelay::process(std::span<float> left, std::span<float> right, std::size_t frames) noexcept {
    if (delay_ == 0)
        return;
    const std::size_t n = std::min({frames, left.size(), right.size()});
    for (std::size_t i = 0; i < n; ++i) {
        // The line gives back the sample written `delay` frames earlier.
        std::swap(left[i], line_l_[pos_]);
        std::swap(right[i], line_r_[pos_]);
        pos_ = pos_ + 1 == delay_ ? 0 : pos_ + 1;
    }
}

void PdcDelay::reset() noexcept {
    std::fill(line_l_.begin(), line_l_.end(), 0.0f);
    std::fill(line_r_.begin(), line_r_.end(), 0.0f);
    pos_ = 0;
}

}  // namespace quillet::dsp
