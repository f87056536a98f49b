/*
 * Stereo feed-forward compressor. Each frame yields one detector value from both channels,
 * converted to dB. That value drives a one-pole envelope with separate attack and release
 * coefficients. The envelope's excess over the threshold becomes a gain reduction through a hard
 * knee or a quadratic soft knee, and that gain, with makeup, is applied equally to both channels.
 * The coefficients come from the config and rate on construction, or when update sees a change.
 * process carries the envelope and the last reduction across blocks, and reset_signal_state sets
 * them back to -120 dB and 0.
 */
#include "quillet/dsp/compressor.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/dsp/level.hpp"
#include "signal_guard.hpp"

namespace quillet::dsp {

namespace {
// Frames per batch of level conversions; the scratch lives on the stack.
constexpr std::size_t kChunk = 64;
}  // namespace

// The rate is kept at 1 or more so that the time constants below never divide by zero.
Compressor::Compressor(float rate, const settings::CompressorConfig& config)
    : rate_(at_least(rate, 1.0f)), config_(config) {
    compute_coefficients();
}

void Compressor::update(const settings::CompressorConfig& config, float rate) {
    if (std::fabs(rate - rate_) < 0.1f && config == config_)
        return;
    rate_ = at_least(rate, 1.0f);
    config_ = config;
    compute_coefficients();
}

void Compressor::compute_coefficients() {
    const double attack_s = at_least(static_cast<double>(config_.attack_ms), 0.1) * 0.001;
    const double release_s = at_least(static_cast<double>(config_.release_ms), 1.0) * 0.001;
    // A time constant T gives exp(-1 / (T * rate)). For example, 10 ms at 48000 Hz gives
    // exp(-1/480), about 0.9979, so the envelope covers about 63% of a step in T. Attack is
    // floored at 0.1 ms and release at 1 ms.
    attack_coef_ = static_cast<float>(std::exp(-1.0 / (attack_s * rate_)));
    release_coef_ = static_cast<float>(std::exp(-1.0 / (release_s * rate_)));
    makeup_gain_ = db_to_gain(config_.makeup_gain_db);
}

void Compressor::reset_signal_state() noexcept {
    envelope_db_ = -120.0f;
    gain_reduction_db_ = 0.0f;
}

void Compressor::process(std::span<float> left, std::span<float> right) noexcept {
    // Audio passes untouched and the reading shows no reduction; the envelope keeps its last
    // value.
    if (!config_.enabled) {
        gain_reduction_db_ = 0.0f;
        return;
    }
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return;

    const float ratio = at_least(config_.ratio, 1.0f);
    const float knee = at_least(config_.knee_db, 0.0f);
    // For ratio 4 the slope is 0.75, so an envelope 8 dB over the threshold gives -6 dB.
    const float slope = 1.0f - 1.0f / ratio;
    const float threshold = config_.threshold_db;
    const bool soft = knee > 0.01f;
    const float half_knee = knee * 0.5f;
    const float inv_two_knee = soft ? 1.0f / (2.0f * knee) : 0.0f;
    const float attack = attack_coef_, release = release_coef_;
    const float makeup = makeup_gain_;

    float peaks[kChunk];
    float levels[kChunk];
    float gains[kChunk];
    float env = envelope_db_;
    float g = gain_reduction_db_;
    for (std::size_t start = 0; start < n; start += kChunk) {
        const std::size_t m = std::min(kChunk, n - start);
        float* l = left.data() + start;
        float* r = right.data() + start;
        for (std::size_t i = 0; i < m; ++i)
            peaks[i] = detector_peak(l[i], r[i]);
        level_db(std::span<const float>(peaks, m), std::span<float>(levels, m));
        // The detector's recursion is the only serial part.
        for (std::size_t i = 0; i < m; ++i) {
            const float level = levels[i];
            // The attack coefficient is used while the level rises above the envelope, and release
            // otherwise.
            const float c = level > env ? attack : release;
            env = env * c + level * (1.0f - c);
            const float over = env - threshold;
            if (soft) {
                // The three soft-knee regions are: below threshold - knee/2 no reduction; above
                // threshold + knee/2 the full slope; in between a parabola that meets both. With
                // knee 6 and slope 0.75, over 0 gives -0.5625 dB, and over 3 gives -2.25 dB,
                // matching -slope * over.
                if (2.0f * over < -knee) {
                    g = 0.0f;
                } else if (2.0f * std::fabs(over) > knee) {
                    g = -slope * over;
                } else {
                    const float t = over + half_knee;
                    g = -slope * t * t * inv_two_knee;
                }
            } else {
                g = env <= threshold ? 0.0f : -slope * over;
            }
            // `levels` now holds the gain change in dB for the conversion below.
            levels[i] = g;
        }
        db_to_gain(std::span<const float>(levels, m), std::span<float>(gains, m));
        for (std::size_t i = 0; i < m; ++i) {
            const float gain = gains[i] * makeup;
            l[i] *= gain;
            r[i] *= gain;
        }
    }
    // The stored reduction is that of the block's last frame.
    envelope_db_ = env;
    gain_reduction_db_ = g;
}

}  // namespace quillet::dsp
