/*
 * A stereo noise gate that tracks a dB envelope of both channels. The gate opens when the envelope
 * reaches the threshold. It closes only after the envelope falls more than 3 dB below the
 * threshold and the hold count runs out. Gain glides toward 1 or the range gain with attack or
 * release smoothing. The constructor and update derive the per-sample coefficients; process keeps
 * envelope, gain, open state and hold count between calls, and reset_signal_state restores them.
 */
#include "quillet/dsp/noise_gate.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/base/numeric.hpp"
#include "quillet/dsp/level.hpp"
#include "signal_guard.hpp"

namespace quillet::dsp {

namespace {
// Levels are converted to dB in 64-sample stack chunks, so level_db runs over an array instead of
// once per sample.
constexpr std::size_t kGateChunk = 64;
// Fixed per-sample detector smoothing: fast rise, slow fall, whatever the rate.
constexpr float kRise = 0.85f;
constexpr float kFall = 0.992f;
constexpr float kHysteresisDb = 3.0f;
}  // namespace

NoiseGate::NoiseGate(float rate, const settings::NoiseGateConfig& config)
    : rate_(at_least(rate, 1.0f)), config_(config) {
    compute_coefficients();
}

void NoiseGate::update(const settings::NoiseGateConfig& config, float rate) {
    // An unchanged config and a rate within 0.1 Hz skip the exp and rounding work.
    if (std::fabs(rate - rate_) < 0.1f && config == config_)
        return;
    rate_ = at_least(rate, 1.0f);
    config_ = config;
    compute_coefficients();
}

void NoiseGate::compute_coefficients() {
    const double attack_s = at_least(static_cast<double>(config_.attack_ms), 0.2) * 0.001;
    const double release_s = at_least(static_cast<double>(config_.release_ms), 1.0) * 0.001;
    // One-pole coefficient exp(-1/(t·rate)): 10 ms at 48 kHz gives exp(-1/480) ≈ 0.9979. The 0.2
    // ms and 1 ms floors keep t·rate positive.
    attack_coef_ = static_cast<float>(std::exp(-1.0 / (attack_s * rate_)));
    release_coef_ = static_cast<float>(std::exp(-1.0 / (release_s * rate_)));
    // An infinite hold saturates instead of wrapping; NaN counts as no hold.
    const double hold = at_least(static_cast<double>(config_.hold_ms), 0.0) * 0.001 * rate_;
    // For example, a 50 ms hold at 48 kHz is 2400 samples.
    hold_samples_ = base::saturating_cast<std::uint64_t>(std::round(hold));
    range_gain_ = db_to_gain(clamp_setting(config_.range_db, -80.0f, 0.0f));
}

void NoiseGate::reset_signal_state() noexcept {
    envelope_db_ = -120.0f;
    // The envelope starts at -120 dB, the level level_db gives for silence. An enabled gate starts
    // closed at the range gain.
    gain_ = config_.enabled ? range_gain_ : 1.0f;
    open_ = false;
    hold_counter_ = 0;
}

void NoiseGate::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float threshold = config_.threshold_db;
    const float reopen = threshold - kHysteresisDb;
    const float attack = attack_coef_, release = release_coef_, closed = range_gain_;
    float env = envelope_db_, gain = gain_;
    bool open = open_;
    std::uint64_t hold = hold_counter_;

    float levels[kGateChunk];
    for (std::size_t start = 0; start < n; start += kGateChunk) {
        const std::size_t m = std::min(kGateChunk, n - start);
        float* l = left.data() + start;
        float* r = right.data() + start;
        for (std::size_t i = 0; i < m; ++i)
            levels[i] = detector_peak(l[i], r[i]);
        level_db(std::span<const float>(levels, m), std::span<float>(levels, m));
        for (std::size_t i = 0; i < m; ++i) {
            const float level = levels[i];
            // In dB: a rising level moves the envelope 15 % of the way per sample, a falling one
            // 0.8 %.
            const float c = level > env ? kRise : kFall;
            env = env * c + level * (1.0f - c);
            float target;
            if (env >= threshold) {
                open = true;
                hold = hold_samples_;
                target = 1.0f;
            } else if (!open) {
                target = closed;
            } else if (env >= reopen) {
                hold = hold_samples_;
                target = 1.0f;
            } else if (hold == 0) {
                open = false;
                target = closed;
            } else {
                --hold;
                target = 1.0f;
            }
            // Attack while the gain rises toward 1, release while it falls toward the range gain.
            const float k = target > gain ? attack : release;
            gain = gain * k + target * (1.0f - k);
            l[i] *= gain;
            r[i] *= gain;
        }
    }
    // State is written back once per call so the next block continues seamlessly.
    envelope_db_ = env;
    gain_ = gain;
    open_ = open;
    hold_counter_ = hold;
}

}  // namespace quillet::dsp
