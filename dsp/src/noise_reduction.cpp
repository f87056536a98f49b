#include "quillet/dsp/noise_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "signal_guard.hpp"
#include "simd4.hpp"

namespace quillet::dsp {

namespace {
constexpr std::size_t kMinFftSize = 256;
constexpr float kMaxReductionDb = 48.0f;
constexpr std::size_t kMaxSmoothingRadius = 6;
// Per frame, a rising gain keeps 35 % of its old value (opens fast), a falling
// one 72 % (closes slowly, so the noise floor does not flutter).
constexpr float kOpenKeep = 0.35f;
constexpr float kCloseKeep = 0.72f;
constexpr float kSilentMagnitude = 1e-9f;

std::size_t fft_size_for(std::size_t request) {
    std::size_t n = kMinFftSize;
    while (n < request)
        n *= 2;
    return n;
}
}  // namespace

NoiseReducer::NoiseReducer(std::size_t requested_fft_size)
    : fft_size_(fft_size_for(requested_fft_size)),
      hop_size_(fft_size_ / 4),
      bins_(fft_size_ / 2 + 1),
      window_(fft_size_),
      spectrum_(fft_size_),
      magnitude_(bins_),
      gain_scratch_(bins_),
      gains_(bins_),
      smoothed_gains_(bins_),
      input_left_(fft_size_),
      input_right_(fft_size_),
      overlap_(fft_size_),
      output_left_(hop_size_),
      output_right_(hop_size_),
      forward_(FftPlan::get(FftKind::ComplexForward, fft_size_)),
      inverse_(FftPlan::get(FftKind::ComplexInverse, fft_size_)) {
    // Periodic Hann: its square sums to 1.5 at a hop of N/4.
    for (std::size_t j = 0; j < fft_size_; ++j) {
        window_[j] = static_cast<float>(
            0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(j) /
                                  static_cast<double>(fft_size_))));
    }
    std::fill(gain_scratch_.begin(), gain_scratch_.end(), 1.0f);
    std::fill(gains_.begin(), gains_.end(), 1.0f);
    std::fill(smoothed_gains_.begin(), smoothed_gains_.end(), 1.0f);
}

void NoiseReducer::update(const settings::NoiseReductionConfig& config, float) noexcept {
    config_ = config;
}

void NoiseReducer::set_profile(settings::SharedNoiseProfile profile) noexcept {
    profile_ = std::move(profile);
}

bool NoiseReducer::active() const noexcept {
    return config_.enabled && config_.reduction_db > 0.05f && profile_ &&
           profile_->fft_size == fft_size_ && profile_->bin_floor.size() == bins_ && forward_ &&
           inverse_;
}

void NoiseReducer::reset_signal_state() noexcept {
    input_left_.fill_zero();
    input_right_.fill_zero();
    overlap_.fill_zero();
    output_left_.fill_zero();
    output_right_.fill_zero();
    input_fill_ = 0;
    output_index_ = 0;
    output_available_ = 0;
    std::fill(smoothed_gains_.begin(), smoothed_gains_.end(), 1.0f);
}

void NoiseReducer::process(std::span<float> left, std::span<float> right) noexcept {
    if (!active())
        return;
    const std::size_t n = std::min(left.size(), right.size());
    const std::size_t tail = fft_size_ - hop_size_;
    // Runs up to the next frame boundary: per sample, store the input, emit
    // the oldest finished output (or silence), and run a frame every H inputs.
    for (std::size_t i = 0; i < n;) {
        const std::size_t run = std::min(n - i, hop_size_ - input_fill_);
        float* l = left.data() + i;
        float* r = right.data() + i;
        float* in_l = input_left_.data() + tail + input_fill_;
        float* in_r = input_right_.data() + tail + input_fill_;
        // A non-finite sample would spread over a whole frame's spectrum and
        // into the smoothed gains; it enters as silence.
        for (std::size_t j = 0; j < run; ++j) {
            in_l[j] = finite_or_zero(l[j]);
            in_r[j] = finite_or_zero(r[j]);
        }
        const std::size_t ready = std::min(run, output_available_);
        std::memcpy(l, output_left_.data() + output_index_, ready * sizeof(float));
        std::memcpy(r, output_right_.data() + output_index_, ready * sizeof(float));
        std::fill(l + ready, l + run, 0.0f);
        std::fill(r + ready, r + run, 0.0f);
        output_index_ += ready;
        output_available_ -= ready;
        input_fill_ += run;
        i += run;
        if (input_fill_ == hop_size_)
            run_frame();
    }
}

void NoiseReducer::run_frame() noexcept {
    const std::size_t N = fft_size_, H = hop_size_, half = N / 2;
    input_fill_ = 0;

    Complex* z = spectrum_.data();
    float* zf = reinterpret_cast<float*>(z);
    const float* w = window_.data();
    const float* in_l = input_left_.data();
    const float* in_r = input_right_.data();
    for (std::size_t j = 0; j < N; ++j) {
        zf[2 * j] = w[j] * in_l[j];
        zf[2 * j + 1] = w[j] * in_r[j];
    }
    forward_.execute(z);

    const float reduction = clamp_setting(config_.reduction_db, 0.0f, kMaxReductionDb);
    const auto floor = static_cast<float>(std::pow(10.0, -static_cast<double>(reduction) / 20.0));
    const float sensitivity = clamp_setting(config_.sensitivity, 0.25f, 8.0f);
    const auto radius = static_cast<std::size_t>(
        std::min<std::uint64_t>(config_.freq_smoothing_bins, kMaxSmoothingRadius));
    const float* bin_floor = profile_->bin_floor.data();

    // Each channel's spectrum from the packed one: with a = Z[k] and
    // b = conj(Z[N-k]), left = (a + b) / 2 and right = (a - b) / 2i. Only the
    // louder magnitude is needed: |a ± b|² = |a|² + |b|² ± 2·Re(a·conj(b)).
    float* mag = magnitude_.data();
    for (std::size_t k = 0; k <= half; ++k) {
        const std::size_t m = (N - k) & (N - 1);
        const float ar = zf[2 * k], ai = zf[2 * k + 1];
        const float br = zf[2 * m], bi = -zf[2 * m + 1];
        const float cross = ar * br + ai * bi;
        const float louder = ar * ar + ai * ai + br * br + bi * bi + 2.0f * std::fabs(cross);
        mag[k] = 0.5f * std::sqrt(louder);
    }

    // Target gains, then smoothing over time. Four bins at a time and
    // without branches: the bins of noise fall on either side of their
    // thresholds at random. The last bin (N/2 is a multiple of 4) goes alone
    // through the same lane arithmetic.
    float* scratch = gain_scratch_.data();
    float* smoothed = smoothed_gains_.data();
    const f32x4 floor4 = splat(floor), open_share = splat(1.0f - floor), one = splat(1.0f);
    const f32x4 zero = splat(0.0f), silent_mag = splat(kSilentMagnitude);
    const auto gains4 = [&](f32x4 m, f32x4 bin_floor4, f32x4 p) {
        f32x4 threshold = bin_floor4 * sensitivity;
        threshold =
            select(threshold == threshold, threshold, zero);  // a NaN floor lets the bin pass
        const i32x4 silent = (m <= silent_mag) | (threshold <= silent_mag);
        const f32x4 r_raw = m / threshold - 1.0f;
        const f32x4 r = select(r_raw > 0.0f, r_raw, zero);
        const f32x4 q = r * r;
        // q/(1+q) tends to 1; an overflowing q must not turn into inf/inf.
        const f32x4 share = select(q < 1e30f, q / (1.0f + q), one);
        const f32x4 loud = select(m <= threshold, floor4, floor4 + open_share * share);
        const f32x4 quiet = select(m > threshold, one, floor4);
        const f32x4 g = select(silent, quiet, loud);
        const f32x4 c = select(g > p, splat(kOpenKeep), splat(kCloseKeep));
        return p * c + g * (1.0f - c);
    };
    for (std::size_t k = 0; k < half; k += 4) {
        const f32x4 v = gains4(load4(mag + k), load4(bin_floor + k), load4(smoothed + k));
        store4(smoothed + k, v);
        store4(scratch + k, v);
    }
    {
        const f32x4 v = gains4(splat(mag[half]), splat(bin_floor[half]), splat(smoothed[half]));
        smoothed[half] = v[0];
        scratch[half] = v[0];
    }

    // Smoothing over neighbouring bins: the mean of up to `radius` bins on
    // each side, fewer at the two ends of the spectrum.
    float* gains = gains_.data();
    if (radius == 0 || half < 2 * radius) {
        for (std::size_t k = 0; k <= half; ++k) {
            const std::size_t lo = k >= radius ? k - radius : 0;
            const std::size_t hi = std::min(k + radius, half);
            float sum = 0.0f;
            for (std::size_t j = lo; j <= hi; ++j)
                sum += scratch[j];
            gains[k] = sum / static_cast<float>(hi - lo + 1);
        }
    } else {
        for (std::size_t k = 0; k < radius; ++k) {
            float sum = 0.0f;
            for (std::size_t j = 0; j <= k + radius; ++j)
                sum += scratch[j];
            gains[k] = sum / static_cast<float>(k + radius + 1);
            float sum_top = 0.0f;
            for (std::size_t j = half - k - radius; j <= half; ++j)
                sum_top += scratch[j];
            gains[half - k] = sum_top / static_cast<float>(k + radius + 1);
        }
        const auto width = static_cast<float>(2 * radius + 1);
        const std::size_t last = half - radius;
        for (std::size_t k = radius; k <= last; ++k)
            gains[k] = scratch[k - radius];
        for (std::size_t d = 1; d <= 2 * radius; ++d) {
            const float* from = scratch + d - radius;
#pragma omp simd
            for (std::size_t k = radius; k <= last; ++k)
                gains[k] += from[k];
        }
#pragma omp simd
        for (std::size_t k = radius; k <= last; ++k)
            gains[k] /= width;
    }

    // One real gain per bin, mirrored, keeps both channels real and apart.
    zf[0] *= gains[0];
    zf[1] *= gains[0];
    zf[2 * half] *= gains[half];
    zf[2 * half + 1] *= gains[half];
    for (std::size_t k = 1; k < half; ++k) {
        const float g = gains[k];
        zf[2 * k] *= g;
        zf[2 * k + 1] *= g;
        zf[2 * (N - k)] *= g;
        zf[2 * (N - k) + 1] *= g;
    }
    inverse_.execute(z);

    // The squared periodic Hann summed at hop N/4 is 1.5; with the inverse's
    // factor N this scale makes unit gains reproduce the input.
    const float s = 1.0f / (1.5f * static_cast<float>(N));
    float* ov = reinterpret_cast<float*>(overlap_.data());
    for (std::size_t j = 0; j < N; ++j) {
        const float sw = s * w[j];
        ov[2 * j] += sw * zf[2 * j];
        ov[2 * j + 1] += sw * zf[2 * j + 1];
    }
    for (std::size_t j = 0; j < H; ++j) {
        output_left_[j] = ov[2 * j];
        output_right_[j] = ov[2 * j + 1];
    }
    output_index_ = 0;
    output_available_ = H;

    std::memmove(ov, ov + 2 * H, 2 * (N - H) * sizeof(float));
    std::memset(ov + 2 * (N - H), 0, 2 * H * sizeof(float));
    std::memmove(input_left_.data(), input_left_.data() + H, (N - H) * sizeof(float));
    std::memmove(input_right_.data(), input_right_.data() + H, (N - H) * sizeof(float));
}

}  // namespace quillet::dsp
