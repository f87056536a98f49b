// The master bus's look-ahead true-peak limiter.
//
// The driven input is delayed by `lookahead` + 5 frames while a true-peak
// detector watches it as it enters; the gain is lowered over the look-ahead so
// that it has reached ceiling / peak by the time the peak leaves the delay.
// Every output sample is also hard-clamped to the ceiling, so no sample ever
// exceeds it; the inter-sample peaks of the output stay at or below the ceiling
// once the gain has settled (see the tests for the brief overshoot at onsets).
//
// All buffers are fixed-size members sized for the largest look-ahead, so
// neither `prepare` nor `process` allocates: the mixer thread may enable the
// limiter at any time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "quillet/dsp/true_peak_detector.hpp"
#include "quillet/settings/master_bus_config.hpp"

namespace quillet::dsp {

class TruePeakLimiter {
  public:
    static constexpr std::size_t kMinLookahead = 16;
    static constexpr std::size_t kMaxLookahead = 256;
    // The delay line holds the look-ahead plus the detector's 6-frame centre
    // minus the frame being written.
    static constexpr std::size_t kExtraDelay = 5;

    // Disabled, with the new-project settings; no buffers yet.
    explicit TruePeakLimiter(float sample_rate) noexcept;

    // Takes the settings and the rate; while enabled, sizes the buffers when
    // none exist yet or the rate moved by more than 1 Hz since they were sized.
    // Skipped entirely when the rate moved by less than 0.1 Hz and every
    // setting is unchanged. Signal state is never reset here.
    void update(const settings::TruePeakLimiterConfig& config, float sample_rate) noexcept;

    // Sizes the look-ahead for the current rate: 1.5 ms, 16..256 frames. Clears
    // the delay and the peak window only when the look-ahead changes.
    void prepare() noexcept;

    // Limits the common length of both channels in place.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // Back to the state of a fresh start (gain 1, silent delay, empty
    // detectors), keeping the settings and the look-ahead. Used when playback
    // jumps.
    void reset() noexcept;

    // Frames by which the output lags the input: `lookahead` + 5 while enabled.
    std::uint32_t latency_frames() const noexcept;

    const settings::TruePeakLimiterConfig& config() const noexcept { return config_; }
    float sample_rate() const noexcept { return sample_rate_; }
    std::size_t lookahead() const noexcept { return lookahead_; }
    float gain() const noexcept { return gain_; }
    // Readings of the last processed block.
    float gain_reduction_db() const noexcept { return gain_reduction_db_; }
    float output_true_peak_db() const noexcept { return output_true_peak_db_; }

  private:
    void clear_signal_buffers() noexcept;

    settings::TruePeakLimiterConfig config_{};
    float sample_rate_ = 48000.0f;
    float prepared_rate_ = 0.0f;
    std::size_t lookahead_ = 0;

    std::array<float, kMaxLookahead + kExtraDelay> delay_l_{};
    std::array<float, kMaxLookahead + kExtraDelay> delay_r_{};
    std::size_t delay_pos_ = 0;

    // The peak window (the detector values of the last `lookahead` frames),
    // kept in blocks of `lookahead` values so that its maximum needs no scan:
    // the current block so far, its running maximum, and the suffix maxima of
    // the previous block (entry `lookahead` is 0).
    std::array<float, kMaxLookahead> window_block_{};
    std::array<float, kMaxLookahead + 1> window_suffix_{};
    std::size_t window_pos_ = 0;
    float window_prefix_ = 0.0f;

    TruePeakDetector input_detector_;
    TruePeakDetector output_detector_;
    float gain_ = 1.0f;
    float gain_avg_ = 1.0f;
    float gain_reduction_db_ = 0.0f;
    float output_true_peak_db_ = -120.0f;
};

}  // namespace quillet::dsp
