// The delay line of plug-in delay compensation: a track whose inserts add less
// latency than the slowest audible track is held back by the difference, so all
// tracks reach the master bus aligned.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace quillet::dsp {

class PdcDelay {
  public:
    PdcDelay() = default;

    // A new length clears the line (n zeros); the current length keeps it.
    // May allocate: call it outside the sample loop.
    void set_delay(std::size_t n);

    // Delays the first `frames` frames of both channels in place by `delay`
    // frames; `frames` is cut to the shorter buffer. Nothing happens while the
    // delay is 0.
    void process(std::span<float> left, std::span<float> right, std::size_t frames) noexcept;

    // Silences the line and rewinds it, keeping its length (playback jumped).
    void reset() noexcept;

    std::size_t delay() const noexcept { return delay_; }

  private:
    std::vector<float> line_l_;
    std::vector<float> line_r_;
    std::size_t delay_ = 0;
    std::size_t pos_ = 0;
};

}  // namespace quillet::dsp
