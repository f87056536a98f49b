/*
 * Split-band de-esser. A Linkwitz-Riley crossover at the configured frequency splits each channel
 * into low and high bands. The frequency is held to 3-12 kHz and to at most 0.495 of the rate. The
 * high band's detector level, in dB, drives a fast-attack envelope. Above the threshold the high
 * band is turned down 4:1, capped at the maximum reduction, and added back to the low band. update
 * designs the four sections and the envelope coefficients. process loads the sections' states into
 * four lanes, runs the crossover and writes the states back, so the Biquad objects keep the filter
 * memory between blocks.
 */
#include "quillet/dsp/de_esser.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "biquad_lanes.hpp"
#include "quillet/dsp/level.hpp"
#include "signal_guard.hpp"

namespace quillet::dsp {

namespace {
constexpr std::size_t kChunk = 64;
constexpr float kRatioSlope = 0.75f;  // 4:1 above the threshold
constexpr float kMaxReductionDb = 24.0f;
}  // namespace

// Skipped when the rate moved by less than 0.1 Hz and the settings are equal, which keeps the
// crossover's state and coefficients untouched.
void DeEsser::update(const settings::DeEsserConfig& config, float rate) {
    if (std::fabs(rate - rate_) < 0.1f && config == config_)
        return;
    rate_ = at_least(rate, 1.0f);
    config_ = config;
    float f = clamp_setting(config.freq_hz, 3000.0f, 12000.0f);
    // The floor of 10 keeps the upper bound above the lower one even at tiny rates.
    f = clamp_setting(f, 10.0f, std::max(10.0f, 0.495f * rate_));
    // Two cascaded Butterworth sections per band make the Linkwitz-Riley pair,
    // whose low and high outputs sum to an all-pass.
    const auto butterworth_q = static_cast<float>(1.0 / std::numbers::sqrt2);
    for (auto& s : low_sections_)
        design_biquad(s, BiquadType::LowPass, rate_, f, butterworth_q);
    for (auto& s : high_sections_)
        design_biquad(s, BiquadType::HighPass, rate_, f, butterworth_q);
    // Time constants of 1.5 ms for attack and 40 ms for release. At 48000 Hz, attack spans 72
    // samples, giving exp(-1/72), about 0.986.
    attack_coef_ = static_cast<float>(std::exp(-1.0 / (static_cast<double>(rate_) * 0.0015)));
    release_coef_ = static_cast<float>(std::exp(-1.0 / (static_cast<double>(rate_) * 0.04)));
}

void DeEsser::reset_signal_state() noexcept {
    for (auto& s : low_sections_)
        s.clear_state();
    for (auto& s : high_sections_)
        s.clear_state();
    envelope_db_ = -120.0f;
}

void DeEsser::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    // NaN takes the cap too.
    const float max_reduction =
        config_.max_reduction_db < kMaxReductionDb ? config_.max_reduction_db : kMaxReductionDb;
    const float threshold = config_.threshold_db;
    const float attack = attack_coef_, release = release_coef_;
    float env = envelope_db_;

    // The whole crossover in one pass: lanes are low left, low right, high
    // left, high right, each stage holding a low-pass section in the first
    // two lanes and a high-pass in the last two.
    BiquadLanes<2> xover{};
    for (std::size_t k = 0; k < 2; ++k) {
        const Biquad& lo = low_sections_[k];
        const Biquad& hi = high_sections_[k];
        xover.load(k, 0, lo, lo.z1_left, lo.z2_left);
        xover.load(k, 1, lo, lo.z1_right, lo.z2_right);
        xover.load(k, 2, hi, hi.z1_left, hi.z2_left);
        xover.load(k, 3, hi, hi.z1_right, hi.z2_right);
    }

    float high_l[kChunk], high_r[kChunk], levels[kChunk];
    for (std::size_t start = 0; start < n; start += kChunk) {
        const std::size_t m = std::min(kChunk, n - start);
        float* l = left.data() + start;
        float* r = right.data() + start;
        for (std::size_t i = 0; i < m; ++i) {
            // Each channel feeds both a low lane and a high lane. step runs stage 0 and then stage
            // 1, so every lane passes through its two sections in series.
            const f32x4 y = xover.step(f32x4{l[i], r[i], l[i], r[i]});
            l[i] = y[0];
            r[i] = y[1];
            high_l[i] = y[2];
            high_r[i] = y[3];
        }
        for (std::size_t i = 0; i < m; ++i)
            levels[i] = detector_peak(high_l[i], high_r[i]);
        level_db(std::span<const float>(levels, m), std::span<float>(levels, m));
        // Reuses `levels` for the high band's gain change in dB.
        for (std::size_t i = 0; i < m; ++i) {
            const float level = levels[i];
            const float c = level > env ? attack : release;
            env = env * c + level * (1.0f - c);
            const float over = env - threshold;
            // For example, with threshold -30 dB and the envelope at -22, over is 8, which gives a
            // 6 dB cut: a high-band gain of about 0.501.
            const float reduction = kRatioSlope * over;
            levels[i] =
                over > 0.0f ? -(reduction < max_reduction ? reduction : max_reduction) : 0.0f;
        }
        db_to_gain(std::span<const float>(levels, m), std::span<float>(levels, m));
        for (std::size_t i = 0; i < m; ++i) {
            // `l` and `r` already hold the low band, so this adds the reduced high band back to
            // it.
            l[i] += high_l[i] * levels[i];
            r[i] += high_r[i] * levels[i];
        }
    }
    envelope_db_ = env;
    // Zeroes any state left infinite before it is stored in the sections.
    xover.finish();
    for (std::size_t k = 0; k < 2; ++k) {
        low_sections_[k].z1_left = xover.z1[k][0];
        low_sections_[k].z2_left = xover.z2[k][0];
        low_sections_[k].z1_right = xover.z1[k][1];
        low_sections_[k].z2_right = xover.z2[k][1];
        high_sections_[k].z1_left = xover.z1[k][2];
        high_sections_[k].z2_left = xover.z2[k][2];
        high_sections_[k].z1_right = xover.z1[k][3];
        high_sections_[k].z2_right = xover.z2[k][3];
    }
}

}  // namespace quillet::dsp
