#include "quillet/dsp/delay.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillet/base/numeric.hpp"
#include "signal_guard.hpp"

namespace quillet::dsp {

namespace {
constexpr float kMinRate = 8000.0f;
constexpr double kLineSeconds = 2.1;
constexpr std::size_t kMinLine = 1024;
// Fraction of the remaining distance the delay time moves per sample: a
// glide with a time constant of about 400 samples at any rate.
constexpr float kGlide = 0.0025f;
constexpr float kMaxFeedback = 0.92f;

// The whole part of a read position that should lie in [0, L): anything
// else, NaN included, reads index 0 rather than outside the line.
inline std::size_t line_index(double pos, double length) noexcept {
    return pos >= 0.0 && pos < length ? static_cast<std::size_t>(pos) : 0;
}

// In double, so whole milliseconds at common rates give whole samples.
float delay_samples(float delay_ms, float rate) {
    return static_cast<float>(static_cast<double>(clamp_setting(delay_ms, 10.0f, 2000.0f)) *
                              static_cast<double>(rate) / 1000.0);
}
}  // namespace

StereoDelay::StereoDelay(float rate)
    : rate_(at_least(rate, kMinRate)), current_delay_(0.32f * rate_) {}

void StereoDelay::update(const settings::DelayConfig& config, float rate) {
    const float r = at_least(rate, kMinRate);
    rate_ = r;
    config_ = config;
    // Compared with the rate the lines were built for, not the last rate
    // seen: a rate change while disabled must still resize them.
    if (config.enabled && (line_left_.empty() || std::fabs(line_rate_ - r) > 0.5f)) {
        const auto length = std::max(
            kMinLine,
            base::saturating_cast<std::size_t>(std::ceil(static_cast<double>(r) * kLineSeconds)));
        line_left_.assign(length, 0.0f);
        line_right_.assign(length, 0.0f);
        line_rate_ = r;
        write_index_ = 0;
        current_delay_ = delay_samples(config.delay_ms, r);
        tone_left_ = tone_right_ = 0.0f;
    }
    const double tone_hz = clamp_setting(static_cast<double>(config.tone_hz), 400.0, 0.45 * r);
    const double dt = 1.0 / r;
    const double rc = 1.0 / (2.0 * std::numbers::pi * tone_hz);
    tone_coef_ = static_cast<float>(std::clamp(dt / (rc + dt), 0.01, 1.0));
}

float StereoDelay::target_delay_samples() const noexcept {
    const auto length = static_cast<float>(line_left_.size());
    return std::min(delay_samples(config_.delay_ms, rate_), length - 2.0f);
}

void StereoDelay::reset_signal_state() noexcept {
    std::fill(line_left_.begin(), line_left_.end(), 0.0f);
    std::fill(line_right_.begin(), line_right_.end(), 0.0f);
    write_index_ = 0;
    tone_left_ = tone_right_ = 0.0f;
    current_delay_ = delay_samples(config_.delay_ms, rate_);
}

void StereoDelay::process(std::span<float> left, std::span<float> right) noexcept {
    if (!config_.enabled || line_left_.empty())
        return;
    const std::size_t n = std::min(left.size(), right.size());
    const std::size_t length = line_left_.size();
    const auto length_f = static_cast<float>(length);
    const double length_d = static_cast<double>(length);
    const float target = target_delay_samples();
    const float fb = clamp_setting(config_.feedback, 0.0f, kMaxFeedback);
    const float mix = clamp_setting(config_.mix, 0.0f, 1.0f);
    const float dry = 1.0f - 0.5f * mix;
    const float coef = tone_coef_;
    const bool ping_pong = config_.ping_pong;
    float* line_l = line_left_.data();
    float* line_r = line_right_.data();
    float* out_l = left.data();
    float* out_r = right.data();
    float cur = current_delay_, tone_l = tone_left_, tone_r = tone_right_;
    std::size_t w = write_index_;

    // One frame: read at i0/i1 with `frac`, filter, write at w, mix.
    const auto frame = [&](std::size_t i, std::size_t i0, std::size_t i1, float frac) {
        const float xl = out_l[i], xr = out_r[i];
        const float yl = line_l[i0] + frac * (line_l[i1] - line_l[i0]);
        const float yr = line_r[i0] + frac * (line_r[i1] - line_r[i0]);
        tone_l = flush_state(tone_l + coef * (yl - tone_l));
        tone_r = flush_state(tone_r + coef * (yr - tone_r));
        // Nothing non-finite enters the lines, so a bad input sample cannot
        // echo for ever.
        if (ping_pong) {
            line_l[w] = finite_or_zero((xl + xr) * 0.5f + fb * tone_r);
            line_r[w] = fb * tone_l;
        } else {
            line_l[w] = finite_or_zero(xl + fb * tone_l);
            line_r[w] = finite_or_zero(xr + fb * tone_r);
        }
        out_l[i] = mix * yl + dry * xl;
        out_r[i] = mix * yr + dry * xr;
    };
    // The read position of the current write position: it trails by d
    // (1 .. L-2), so one conditional wrap is the whole remainder; double keeps
    // the fraction exact at any line length.
    const auto read_position = [&](float delay, std::size_t& i0, float& frac) {
        const float d = clamp_setting(delay, 1.0f, length_f - 2.0f);
        double p = static_cast<double>(w) - static_cast<double>(d);
        if (p < 0.0)
            p += length_d;
        i0 = line_index(p, length_d);
        frac = static_cast<float>(p - static_cast<double>(i0));
    };

    for (std::size_t i = 0; i < n;) {
        const float next = cur + (target - cur) * kGlide;
        if (next == cur) {
            // The glide has stopped moving: the read position keeps a fixed
            // distance and fraction, so frames run in stretches up to the
            // next wrap of either position. Same arithmetic as below.
            std::size_t i0;
            float frac;
            read_position(cur, i0, frac);
            const std::size_t run = std::min({n - i, length - w, length - 1 - i0});
            for (std::size_t j = 0; j < run; ++j, ++w)
                frame(i + j, i0 + j, i0 + j + 1, frac);
            if (w == length)
                w = 0;
            i += run;
            if (run > 0)
                continue;
        }
        cur = next;
        std::size_t i0;
        float frac;
        read_position(cur, i0, frac);
        frame(i, i0, i0 + 1 == length ? 0 : i0 + 1, frac);
        if (++w == length)
            w = 0;
        ++i;
    }
    current_delay_ = cur;
    tone_left_ = tone_l;
    tone_right_ = tone_r;
    write_index_ = w;
}

}  // namespace quillet::dsp
