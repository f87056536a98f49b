#include "quillet/dsp/spectrum_analyzer.hpp"

#include <algorithm>
#include <cmath>

#include "signal_guard.hpp"

namespace quillet::dsp {
namespace {

constexpr std::size_t kMask = SpectrumAnalyzer::kFftSize - 1;
static_assert((SpectrumAnalyzer::kFftSize & kMask) == 0);
constexpr float kTwoPi = 6.28318530717958647692f;

}  // namespace

SpectrumAnalyzer::SpectrumAnalyzer()
    : plan_(FftPlan::get(FftKind::ComplexForward, kFftSize)),
      ring_(kFftSize),
      window_(kFftSize),
      work_(kFftSize) {
    for (std::size_t i = 0; i < kFftSize; ++i) {
        window_[i] =
            0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(kFftSize)));
    }
    bands_.fill(Band{1, 1});
    levels_.fill(kFloorDb);
    compute_bands();
}

void SpectrumAnalyzer::set_sample_rate(float rate) noexcept {
    // Below 8000 Hz counts as 8000 (a rate of 0 would put every band edge at
    // an infinite bin).
    rate = at_least(rate, 8000.0f);
    if (!(std::fabs(rate - sample_rate_) > 1.0f))
        return;
    sample_rate_ = rate;
    compute_bands();
}

void SpectrumAnalyzer::compute_bands() noexcept {
    const float fs = sample_rate_;
    const float bin_width = fs / static_cast<float>(kFftSize);
    const float top = std::min(0.49f * fs, 20000.0f);
    const float ln20 = std::log(20.0f);
    const float span = std::log(top / 20.0f);
    const std::size_t half = kFftSize / 2;
    for (std::size_t k = 0; k < kBandCount; ++k) {
        const float f1 = std::exp(ln20 + (static_cast<float>(k) / 64.0f) * span);
        const float f2 = std::exp(ln20 + (static_cast<float>(k + 1) / 64.0f) * span);
        auto lo = static_cast<std::size_t>(std::floor(f1 / bin_width));
        lo = lo == 0 ? 1 : std::min(lo, half);
        auto hi = static_cast<std::size_t>(std::ceil(f2 / bin_width));
        hi = std::max(std::min(hi, half), lo);
        bands_[k] = Band{lo, hi};
    }
}

void SpectrumAnalyzer::process(std::span<const float> left, std::span<const float> right) noexcept {
    if (!plan_)
        return;
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        // One non-finite sample would otherwise stick every level at NaN for
        // good (the smoothing keeps it); it is analysed as silence instead.
        ring_[write_pos_] = finite_or_zero((left[i] + right[i]) * 0.5f);
        write_pos_ = (write_pos_ + 1) & kMask;
    }

    // Oldest sample first.
    for (std::size_t i = 0; i < kFftSize; ++i) {
        work_[i] = Complex(ring_[(write_pos_ + i) & kMask] * window_[i], 0.0f);
    }
    plan_.execute(work_.data());

    // A full-scale sine centred on a bin gives |X| = N/4 through the Hann
    // window, so 4/N scales it to 1 (0 dB).
    const float scale = 4.0f / static_cast<float>(kFftSize);
    for (std::size_t k = 0; k < kBandCount; ++k) {
        float peak_sq = 0.0f;
        for (std::size_t b = bands_[k].lo; b <= bands_[k].hi; ++b) {
            peak_sq = std::max(peak_sq, std::norm(work_[b]));
        }
        const float a = scale * std::sqrt(peak_sq);
        const float v = a <= 1e-5f ? kFloorDb : std::clamp(20.0f * std::log10(a), kFloorDb, 6.0f);
        float& level = levels_[k];
        level += (v - level) * (v > level ? 0.65f : 0.18f);
    }
}

}  // namespace quillet::dsp
