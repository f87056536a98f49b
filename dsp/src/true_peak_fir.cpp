/*
 * Builds, once, the fractional-delay filters of the true-peak detector. Phase p is a
 * Blackman-Harris-windowed sinc centred 5 + p/4 samples in and scaled to unity gain at DC. A
 * second, tap-major table holds phases 1 to 3 for each tap, with a zero in the fourth slot.
 */
#include <cmath>
#include <numbers>

#include "quillet/dsp/true_peak_detector.hpp"

namespace quillet::dsp {
namespace {

TruePeakFir build_true_peak_fir() {
    TruePeakFir fir;
    const double pi = std::numbers::pi;
    for (std::size_t p = 0; p < TruePeakFir::kPhases; ++p) {
        double h[TruePeakFir::kTaps];
        double sum = 0.0;
        for (std::size_t k = 0; k < TruePeakFir::kTaps; ++k) {
            // For phase 0 the sinc is 1 at tap 5 and zero at the other whole-sample offsets, so
            // that phase is close to a pure delay of 5 samples.
            const double x = static_cast<double>(k) - (5.0 + static_cast<double>(p) / 4.0);
            const double s = std::fabs(x) < 1e-12 ? 1.0 : std::sin(pi * x) / (pi * x);
            // Tap k of phase p is tap 4k + 4 - p of a 48-tap prototype.
            const double n = static_cast<double>(4 * k + 4 - p);
            // Dividing by 47, the prototype length minus one, makes the window symmetric.
            const double a = 2.0 * pi * n / 47.0;
            const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) -
                             0.01168 * std::cos(3.0 * a);
            h[k] = w * s;
            sum += h[k];
        }
        // Unity gain at DC for every phase, so a constant reads as itself.
        const double scale = std::fabs(sum) > 1e-12 ? 1.0 / sum : 1.0;
        for (std::size_t k = 0; k < TruePeakFir::kTaps; ++k) {
            fir.h[p][k] = static_cast<float>(h[k] * scale);
        }
    }
    for (std::size_t k = 0; k < TruePeakFir::kTaps; ++k) {
        for (std::size_t p = 1; p < TruePeakFir::kPhases; ++p)
            fir.by_tap[k][p - 1] = fir.h[p][k];
        fir.by_tap[k][3] = 0.0f;
    }
    return fir;
}

}  // namespace

const TruePeakFir& true_peak_fir() {
    // The table is built on the first call; C++ initialises a function-local static only once,
    // even when several threads make that first call.
    static const TruePeakFir fir = build_true_peak_fir();
    return fir;
}

}  // namespace quillet::dsp
