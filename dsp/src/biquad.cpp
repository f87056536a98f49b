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

// S sections in series, two to a vector: stage j holds section 2j in lanes 0
// and 1 (left, right) and section 2j + 1 in lanes 2 and 3, one sample behind
// (a pass-through when S is odd and j is the last stage). Section s works on
// sample t - s at step t, so every input a stage needs was produced at the step
// before and the stages of one step are independent. Each section still sees
// its samples in order with the same arithmetic, so the result equals running
// the sections one after another. The first and last S - 1 steps, where some
// sections have no sample, leave those sections' state alone.
template <std::size_t S>
void cascade(Biquad* const* sections, float* l, float* r, std::size_t n) noexcept {
    constexpr std::size_t P = (S + 1) / 2;
    constexpr std::size_t D = S - 1;
    BiquadLanes<P> st{};
    const Biquad pass;
    for (std::size_t j = 0; j < P; ++j) {
        const Biquad& a = *sections[2 * j];
        st.load(j, 0, a, a.z1_left, a.z2_left);
        st.load(j, 1, a, a.z1_right, a.z2_right);
        if (2 * j + 1 < S) {
            const Biquad& b = *sections[2 * j + 1];
            st.load(j, 2, b, b.z1_left, b.z2_left);
            st.load(j, 3, b, b.z1_right, b.z2_right);
        } else {
            st.load(j, 2, pass, 0.0f, 0.0f);
            st.load(j, 3, pass, 0.0f, 0.0f);
        }
    }
    f32x4 out[P] = {};  // each stage's output at the previous step
    const auto active = [n](std::size_t t, std::size_t s) -> std::int32_t {
        return t >= s && t - s < n ? -1 : 0;
    };
    for (std::size_t t = 0; t < n + D; ++t) {
        f32x4 in[P];
        in[0] = t < n ? f32x4{l[t], r[t], out[0][0], out[0][1]}
                      : f32x4{0.0f, 0.0f, out[0][0], out[0][1]};
        for (std::size_t j = 1; j < P; ++j)
            in[j] = f32x4{out[j - 1][2], out[j - 1][3], out[j][0], out[j][1]};
        if (t >= D && t < n) {
            for (std::size_t j = 0; j < P; ++j)
                out[j] = st.stage(j, in[j]);
        } else {
            for (std::size_t j = 0; j < P; ++j) {
                const std::int32_t a0 = active(t, 2 * j), a1 = active(t, 2 * j + 1);
                out[j] = st.stage_masked(j, in[j], i32x4{a0, a0, a1, a1});
            }
        }
        if (t >= D) {
            const f32x4 y = out[P - 1];
            l[t - D] = S % 2 == 1 ? y[0] : y[2];
            r[t - D] = S % 2 == 1 ? y[1] : y[3];
        }
    }
    st.finish();
    for (std::size_t j = 0; j < P; ++j) {
        Biquad& a = *sections[2 * j];
        a.z1_left = st.z1[j][0];
        a.z2_left = st.z2[j][0];
        a.z1_right = st.z1[j][1];
        a.z2_right = st.z2[j][1];
        if (2 * j + 1 < S) {
            Biquad& b = *sections[2 * j + 1];
            b.z1_left = st.z1[j][2];
            b.z2_left = st.z2[j][2];
            b.z1_right = st.z1[j][3];
            b.z2_right = st.z2[j][3];
        }
    }
}

}  // namespace

void process_cascade(std::span<Biquad* const> sections, std::span<float> left,
                     std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    float* l = left.data();
    float* r = right.data();
    // Groups of up to six, so any count works.
    for (std::size_t done = 0; done < sections.size();) {
        const std::size_t take = std::min<std::size_t>(6, sections.size() - done);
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
            case 5:
                cascade<5>(group, l, r, n);
                break;
            default:
                cascade<6>(group, l, r, n);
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
