#include "sinc_filter.hpp"

#include <cmath>
#include <numbers>

namespace quillet::dsp::detail {

float sinc_cutoff(std::size_t taps) noexcept {
    // A fit of where the windowed sinc's stop band begins to the Nyquist
    // frequency, so longer filters cut closer to it. Kept in single precision:
    // the same value must come out wherever a filter of this length is built.
    const float l = static_cast<float>(taps);
    return 1.0f / (1.0f + 13.745203f / l + 121.73533f / (l * l) + 5964.163f / (l * l * l));
}

double sinc_kernel(double t, std::size_t taps, float cutoff) noexcept {
    const double half = static_cast<double>(taps) / 2.0;
    if (!(std::fabs(t) < half))
        return 0.0;
    constexpr double pi = std::numbers::pi;
    const double x = 0.5 + t / static_cast<double>(taps);
    // cos(2θ) and cos(3θ) from cos(θ): one call instead of three.
    const double c1 = std::cos(2.0 * pi * x);
    const double c2 = 2.0 * c1 * c1 - 1.0;
    const double c3 = (4.0 * c1 * c1 - 3.0) * c1;
    const double bh = 0.35875 - 0.48829 * c1 + 0.14128 * c2 - 0.01168 * c3;
    const double a = static_cast<double>(cutoff) * t;
    const double sinc = a == 0.0 ? 1.0 : std::sin(pi * a) / (pi * a);
    return bh * bh * sinc;
}

void lagrange4_weights(double mu, double w[4]) noexcept {
    w[0] = -mu * (mu - 1.0) * (mu - 2.0) / 6.0;
    w[1] = (mu + 1.0) * (mu - 1.0) * (mu - 2.0) / 2.0;
    w[2] = -(mu + 1.0) * mu * (mu - 2.0) / 2.0;
    w[3] = (mu + 1.0) * mu * (mu - 1.0) / 6.0;
}

SincTable make_sinc_table(std::size_t taps, float cutoff) {
    SincTable t;
    t.taps = taps;
    t.rows = kSincOversampling + 3;
    t.coefficients.assign(t.rows * taps, 0.0);
    const double os = static_cast<double>(kSincOversampling);
    const double centre = static_cast<double>(taps / 2) - 1.0;
    double dc_sum = 0.0;
    for (std::size_t r = 0; r < t.rows; ++r) {
        const long j = static_cast<long>(r) - 1;
        for (std::size_t k = 0; k < taps; ++k) {
            // Sample floor(position) - taps/2 + 1 + k sits this far before
            // the position.
            const double offset = static_cast<double>(j) / os + centre - static_cast<double>(k);
            const double v = sinc_kernel(offset, taps, cutoff);
            t.coefficients[r * taps + k] = v;
            if (j >= 0 && j < static_cast<long>(kSincOversampling))
                dc_sum += v;
        }
    }
    const double scale = os / dc_sum;
    for (double& v : t.coefficients)
        v *= scale;
    return t;
}

void interpolate_phase(const SincTable& table, double frac, double* out) noexcept {
    const double u = frac * static_cast<double>(kSincOversampling);
    double fl = std::floor(u);
    if (fl >= static_cast<double>(kSincOversampling))
        fl = kSincOversampling - 1;
    const long i0 = static_cast<long>(fl);
    double w[4];
    lagrange4_weights(u - fl, w);
    const double* r0 = table.row(i0 - 1);
    const double* r1 = table.row(i0);
    const double* r2 = table.row(i0 + 1);
    const double* r3 = table.row(i0 + 2);
    for (std::size_t k = 0; k < table.taps; ++k) {
        out[k] = (w[0] * r0[k] + w[1] * r1[k]) + (w[2] * r2[k] + w[3] * r3[k]);
    }
}

}  // namespace quillet::dsp::detail
