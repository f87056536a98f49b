#include "quillet/dsp/true_peak_limiter.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/dsp/level.hpp"
#include "signal_guard.hpp"

namespace quillet::dsp {
namespace {

constexpr float kMinRate = 8000.0f;

float floored_rate(float rate) {
    return std::max(rate, kMinRate);
}

// 1.5 ms, rounded half away from zero in single precision, 16..256 frames.
std::size_t lookahead_for(float rate) {
    const long rounded = std::lround(rate * 0.0015f);
    return static_cast<std::size_t>(
        std::clamp<long>(rounded, static_cast<long>(TruePeakLimiter::kMinLookahead),
                         static_cast<long>(TruePeakLimiter::kMaxLookahead)));
}

}  // namespace

TruePeakLimiter::TruePeakLimiter(float sample_rate) noexcept
    : sample_rate_(floored_rate(sample_rate)) {}

void TruePeakLimiter::update(const settings::TruePeakLimiterConfig& config,
                             float sample_rate) noexcept {
    const float rate = floored_rate(sample_rate);
    if (std::fabs(rate - sample_rate_) < 0.1f && config == config_)
        return;
    config_ = config;
    sample_rate_ = rate;
    if (!config_.enabled) {
        gain_reduction_db_ = 0.0f;
        return;
    }
    if (lookahead_ == 0 || std::fabs(sample_rate_ - prepared_rate_) > 1.0f)
        prepare();
}

void TruePeakLimiter::prepare() noexcept {
    const std::size_t lookahead = lookahead_for(sample_rate_);
    prepared_rate_ = sample_rate_;
    if (lookahead == lookahead_)
        return;
    lookahead_ = lookahead;
    clear_signal_buffers();
}

void TruePeakLimiter::clear_signal_buffers() noexcept {
    delay_l_.fill(0.0f);
    delay_r_.fill(0.0f);
    delay_pos_ = 0;
    // An all-zero window: the previous block's suffix maxima are all 0.
    window_block_.fill(0.0f);
    window_suffix_.fill(0.0f);
    window_pos_ = 0;
    window_prefix_ = 0.0f;
}

void TruePeakLimiter::reset() noexcept {
    clear_signal_buffers();
    input_detector_.reset();
    output_detector_.reset();
    gain_ = 1.0f;
    gain_avg_ = 1.0f;
    gain_reduction_db_ = 0.0f;
    output_true_peak_db_ = -120.0f;
}

std::uint32_t TruePeakLimiter::latency_frames() const noexcept {
    if (!config_.enabled)
        return 0;
    // Before the first block the buffers may not exist yet; report what they
    // will be.
    const std::size_t lookahead = lookahead_ != 0 ? lookahead_ : lookahead_for(sample_rate_);
    return static_cast<std::uint32_t>(lookahead + kExtraDelay);
}

void TruePeakLimiter::process(std::span<float> left, std::span<float> right) noexcept {
    if (!config_.enabled) {
        gain_reduction_db_ = 0.0f;
        return;
    }
    if (lookahead_ == 0)
        prepare();
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return;

    // clamp_setting also turns a NaN setting into its lower bound, so a bad
    // value from a file cannot turn the whole mix into NaN.
    const float drive = std::pow(10.0f, clamp_setting(config_.input_drive_db, 0.0f, 24.0f) * 0.05f);
    // A fixed 0.05 dB margin below the set ceiling.
    const float c = clamp_setting(config_.ceiling_dbtp, -6.0f, -0.1f) - 0.05f;
    const float ceiling = std::pow(10.0f, c * 0.05f);
    const float attack = std::exp(-4.5f / static_cast<float>(std::max<std::size_t>(lookahead_, 1)));
    const float r = clamp_setting(config_.release_ms, 10.0f, 500.0f) * 0.001f;
    const float release = std::exp(-1.0f / (r * sample_rate_));
    const float fast = std::exp(-1.0f / (std::max(0.35f * r, 0.012f) * sample_rate_));
    const float slow = std::exp(-1.0f / (std::max(2.2f * r, 0.08f) * sample_rate_));
    const float avg = std::exp(-1.0f / (0.12f * sample_rate_));
    const bool auto_release = config_.auto_release;
    const std::size_t delay_len = lookahead_ + kExtraDelay;

    // The loop works on local copies of the running state (written back
    // below), so the compiler can keep them in registers.
    float* const delay_l = delay_l_.data();
    float* const delay_r = delay_r_.data();
    std::size_t delay_pos = delay_pos_;
    float* const window_block = window_block_.data();
    float* const window_suffix = window_suffix_.data();
    std::size_t block_pos = window_pos_;
    float prefix = window_prefix_;
    const std::size_t lookahead = lookahead_;

    float gain = gain_;
    float gain_avg = gain_avg_;
    float min_gain = 1.0f;
    float max_peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float in_l = left[i] * drive;
        const float in_r = right[i] * drive;
        const float p = delay_l[delay_pos];
        const float q = delay_r[delay_pos];
        delay_l[delay_pos] = in_l;
        delay_r[delay_pos] = in_r;
        delay_pos = delay_pos + 1 == delay_len ? 0 : delay_pos + 1;

        // The largest detector value of the last `lookahead` frames. The
        // stream is cut into blocks of `lookahead` frames: the window is the
        // tail of the previous block (its suffix maxima, computed once when it
        // completed) plus the head of the current one (a running maximum).
        // Three loads and two maxima per frame, no data-dependent branch, and
        // exactly the maximum a scan of the window would find.
        const float t = input_detector_.process(in_l, in_r);
        window_block[block_pos] = t;
        prefix = block_pos == 0 ? t : std::max(prefix, t);
        const float peak = std::max(window_suffix[block_pos + 1], prefix);
        if (++block_pos == lookahead) {
            float m = 0.0f;
            for (std::size_t k = lookahead; k-- > 0;) {
                m = std::max(m, window_block[k]);
                window_suffix[k] = m;
            }
            block_pos = 0;
        }
        const float target = peak > ceiling ? ceiling / peak : 1.0f;

        if (target < gain) {
            gain = target + attack * (gain - target);
            // The frame leaving the delay must fit under the ceiling now.
            const float m = std::max(std::fabs(p), std::fabs(q));
            if (m > 1e-9f && m * gain > ceiling)
                gain = ceiling / m;
        } else if (auto_release) {
            // Fast release while the average gain stays near 1, slow once it
            // has sunk to 0.6 (sustained reduction), blended in between.
            const float v = std::clamp((1.0f - gain_avg) * 2.5f, 0.0f, 1.0f);
            gain = (1.0f - v) * (target + fast * (gain - target)) +
                   v * (target + slow * (gain - target));
        } else {
            gain = target + release * (gain - target);
        }
        gain_avg = gain + avg * (gain_avg - gain);
        // Predicted branches rather than selects, off the gain's recursion.
        if (std::fabs(gain) < 1e-24f) [[unlikely]]
            gain = 0.0f;
        if (std::fabs(gain_avg) < 1e-24f) [[unlikely]]
            gain_avg = 0.0f;

        const float g = std::min(std::max(gain, 0.0001f), 1.0f);
        min_gain = std::min(min_gain, g);
        const float out_l = std::clamp(p * g, -ceiling, ceiling);
        const float out_r = std::clamp(q * g, -ceiling, ceiling);
        left[i] = out_l;
        right[i] = out_r;
        max_peak = std::max(max_peak, output_detector_.process(out_l, out_r));
    }
    delay_pos_ = delay_pos;
    window_pos_ = block_pos;
    window_prefix_ = prefix;
    gain_ = gain;
    gain_avg_ = gain_avg;
    gain_reduction_db_ = std::min(level_db(min_gain), 0.0f);
    output_true_peak_db_ = level_db(max_peak);
}

}  // namespace quillet::dsp
