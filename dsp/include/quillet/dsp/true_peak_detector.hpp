// True-peak estimation by 4x oversampling, shared by the master limiter (on its
// driven input and on its output) and by the live meters.
//
// The estimate between samples comes from one process-wide polyphase table: the
// four phases of a 48-tap Blackman-Harris windowed sinc, 12 taps each. Phase 0
// is the raw sample itself, so only phases 1..3 cost a dot product.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace quillet::dsp {

struct TruePeakFir {
    static constexpr std::size_t kPhases = 4;
    static constexpr std::size_t kTaps = 12;

    // h[p][k]: phase p (0..3, centred 5 + p/4 taps in), tap k (oldest sample first).
    std::array<std::array<float, kTaps>, kPhases> h{};
    // Phases 1..3 regrouped per tap, lane 3 zero: the detector computes the three
    // interpolated values in parallel lanes, each still summed tap 0 to tap 11,
    // so the result is bit for bit the plain per-phase dot product.
    alignas(16) std::array<std::array<float, 4>, kTaps> by_tap{};
};

// Built on first use under the runtime's once-guard; read-only afterwards.
const TruePeakFir& true_peak_fir();

class TruePeakDetector {
  public:
    TruePeakDetector() noexcept : fir_(&true_peak_fir()) {}

    // Pushes one stereo frame and returns the largest estimated absolute value
    // of both channels around the frame 6 frames back. NaN terms are ignored.
    float process(float l, float r) noexcept;

    // Empty histories, as after construction.
    void reset() noexcept {
        history_l_.fill(0.0f);
        history_r_.fill(0.0f);
        pos_ = 0;
    }

  private:
    static constexpr std::size_t kLen = TruePeakFir::kTaps;

    const TruePeakFir* fir_;
    // Each 12-sample ring is stored twice (slot i and i + 12), so the 12 most
    // recent samples, oldest first, always sit contiguously at pos + 1.
    std::array<float, 2 * kLen> history_l_{};
    std::array<float, 2 * kLen> history_r_{};
    std::size_t pos_ = 0;
};

inline float TruePeakDetector::process(float l, float r) noexcept {
    history_l_[pos_] = l;
    history_l_[pos_ + kLen] = l;
    history_r_[pos_] = r;
    history_r_[pos_ + kLen] = r;
    const float* xl = history_l_.data() + pos_ + 1;
    const float* xr = history_r_.data() + pos_ + 1;

    // Four lanes (phases 1, 2, 3 and an unused zero lane) per channel, each
    // summed from tap 0 to tap 11 exactly as a plain dot product would be.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes acc_l = {0.0f, 0.0f, 0.0f, 0.0f};
    Lanes acc_r = {0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t k = 0; k < kLen; ++k) {
        Lanes c;
        std::memcpy(&c, fir_->by_tap[k].data(), sizeof c);
        acc_l += c * xl[k];
        acc_r += c * xr[k];
    }

    // A comparison with NaN is false, so NaN terms never win.
    float best = 0.0f;
    const auto take = [&best](float v) {
        v = std::fabs(v);
        if (v > best)
            best = v;
    };
    take(xl[5]);
    take(xr[5]);
    for (std::size_t lane = 0; lane < 3; ++lane) {
        take(acc_l[lane]);
        take(acc_r[lane]);
    }
    pos_ = pos_ + 1 == kLen ? 0 : pos_ + 1;
    return best;
}

}  // namespace quillet::dsp
