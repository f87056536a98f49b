#include "quillet/dsp/biquad.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "biquad_lanes.hpp"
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
    Biquad* const self[1] = {this};
    process_cascade(self, left, right);
}

namespace {

// Lanes 0 and 1 carry left and right; 2 and 3 stay at zero.
template <std::size_t K>
void cascade(Biquad* const* sections, float* l, float* r, std::size_t n) noexcept {
    BiquadLanes<K> lanes{};
    for (std::size_t k = 0; k < K; ++k) {
        const Biquad& s = *sections[k];
        for (int lane = 0; lane < 4; ++lane)
            lanes.load(k, lane, s, 0.0f, 0.0f);
        lanes.z1[k][0] = s.z1_left;
        lanes.z2[k][0] = s.z2_left;
        lanes.z1[k][1] = s.z1_right;
        lanes.z2[k][1] = s.z2_right;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const f32x4 y = lanes.step(f32x4{l[i], r[i], 0.0f, 0.0f});
        l[i] = y[0];
        r[i] = y[1];
    }
    lanes.finish();
    for (std::size_t k = 0; k < K; ++k) {
        Biquad& s = *sections[k];
        s.z1_left = lanes.z1[k][0];
        s.z2_left = lanes.z2[k][0];
        s.z1_right = lanes.z1[k][1];
        s.z2_right = lanes.z2[k][1];
    }
}

}  // namespace

void process_cascade(std::span<Biquad* const> sections, std::span<float> left,
                     std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    float* l = left.data();
    float* r = right.data();
    // Groups of up to five, so any count works.
    for (std::size_t done = 0; done < sections.size();) {
        const std::size_t take = std::min<std::size_t>(5, sections.size() - done);
        Biquad* const* group = sections.data() + done;
        switch (take) {
            case 1:
                cascade<1>(group, l, r, n);
                break;
            case 2:
                cascade<2>(group, l, r, n);
                break;
            case 3:
                cascade<3>(group, l, r, n);
                break;
            case 4:
                cascade<4>(group, l, r, n);
                break;
            default:
                cascade<5>(group, l, r, n);
                break;
        }
        done += take;
    }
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
