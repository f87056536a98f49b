#include "quillet/dsp/biquad.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "signal_guard.hpp"

namespace quillet::dsp {

void Biquad::set_pass_through() noexcept {
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
    enabled = false;
}

void Biquad::clear_state() noexcept {
    z1_left = z2_left = z1_right = z2_right = 0.0f;
}

void Biquad::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    // Local copies let the compiler keep everything in registers; both
    // channels in one loop give two independent dependency chains.
    const float cb0 = b0, cb1 = b1, cb2 = b2, ca1 = a1, ca2 = a2;
    float zl1 = z1_left, zl2 = z2_left, zr1 = z1_right, zr2 = z2_right;
    float* l = left.data();
    float* r = right.data();
    for (std::size_t i = 0; i < n; ++i) {
        const float xl = l[i];
        const float xr = r[i];
        const float yl = cb0 * xl + zl1;
        const float yr = cb0 * xr + zr1;
        zl1 = flush_state(cb1 * xl - ca1 * yl + zl2);
        zr1 = flush_state(cb1 * xr - ca1 * yr + zr2);
        zl2 = flush_state(cb2 * xl - ca2 * yl);
        zr2 = flush_state(cb2 * xr - ca2 * yr);
        l[i] = yl;
        r[i] = yr;
    }
    z1_left = zl1;
    z2_left = zl2;
    z1_right = zr1;
    z2_right = zr2;
}

void design_biquad(Biquad& s, BiquadType type, float rate, float freq_hz, float q,
                   float gain_db) noexcept {
    // NaN rates fail the test too.
    if (!(rate > 0.0f)) {
        s.set_pass_through();
        return;
    }
    const bool gained =
        type == BiquadType::LowShelf || type == BiquadType::HighShelf || type == BiquadType::Peak;
    // A NaN or infinite gain designs nothing rather than NaN coefficients.
    if (gained && !(std::fabs(gain_db) >= 0.01f && std::fabs(gain_db) < INFINITY)) {
        s.set_pass_through();
        return;
    }
    const double fs = rate;
    // The upper bound is kept above the lower one for rates below about 20 Hz.
    const double f = clamp_setting(static_cast<double>(freq_hz), 10.0, std::max(10.0, 0.495 * fs));
    const double qq = at_least(q, 0.1f);
    const double w = 2.0 * std::numbers::pi * f / fs;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * qq);

    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type) {
        case BiquadType::LowPass:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = (1.0 - cw) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cw;
            a2 = 1.0 - alpha;
            break;
        case BiquadType::HighPass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = (1.0 + cw) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cw;
            a2 = 1.0 - alpha;
            break;
        case BiquadType::LowShelf: {
            const double A = std::pow(10.0, static_cast<double>(gain_db) / 40.0);
            const double k = 2.0 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1.0) - (A - 1.0) * cw + k);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw);
            b2 = A * ((A + 1.0) - (A - 1.0) * cw - k);
            a0 = (A + 1.0) + (A - 1.0) * cw + k;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw);
            a2 = (A + 1.0) + (A - 1.0) * cw - k;
            break;
        }
        case BiquadType::HighShelf: {
            const double A = std::pow(10.0, static_cast<double>(gain_db) / 40.0);
            const double k = 2.0 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1.0) + (A - 1.0) * cw + k);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw);
            b2 = A * ((A + 1.0) + (A - 1.0) * cw - k);
            a0 = (A + 1.0) - (A - 1.0) * cw + k;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw);
            a2 = (A + 1.0) - (A - 1.0) * cw - k;
            break;
        }
        case BiquadType::Peak: {
            const double A = std::pow(10.0, static_cast<double>(gain_db) / 40.0);
            b0 = 1.0 + alpha * A;
            b1 = -2.0 * cw;
            b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A;
            a1 = -2.0 * cw;
            a2 = 1.0 - alpha / A;
            break;
        }
    }
    s.b0 = static_cast<float>(b0 / a0);
    s.b1 = static_cast<float>(b1 / a0);
    s.b2 = static_cast<float>(b2 / a0);
    s.a1 = static_cast<float>(a1 / a0);
    s.a2 = static_cast<float>(a2 / a0);
    s.enabled = true;
}

}  // namespace quillet::dsp
