#include "quillet/dsp/loudness.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "quillet/dsp/level.hpp"

namespace quillet::dsp {
namespace {

struct BiquadCoefs {
    float b0, b1, b2, a1, a2;
};

// Transposed direct form II, single precision, with the states flushed to zero
// below 1e-24 after every update.
struct KStage {
    BiquadCoefs c;
    float s1 = 0.0f;
    float s2 = 0.0f;

    float run(float x) noexcept {
        const float y = c.b0 * x + s1;
        const float n1 = c.b1 * x - c.a1 * y + s2;
        const float n2 = c.b2 * x - c.a2 * y;
        // A predicted branch, not a select: the flush stays off the
        // recursion's critical path (a select adds its latency to every
        // sample and costs about half the loop's speed).
        s1 = n1;
        s2 = n2;
        if (std::fabs(n1) < 1e-24f) [[unlikely]]
            s1 = 0.0f;
        if (std::fabs(n2) < 1e-24f) [[unlikely]]
            s2 = 0.0f;
        return y;
    }
};

constexpr float kTwoPi = 6.28318530717958647692f;

// Stage 1: the cookbook high shelf with the prototype's constants (about +4 dB
// above 1681.974 Hz).
BiquadCoefs design_shelf(float fs) {
    const float f0 = std::min(1681.974f, 0.495f * fs);
    const float w = kTwoPi * f0 / fs;
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / 1.41435f;  // 2Q
    const float a = 1.2589141f;
    const float am1 = 0.2589141f;
    const float ap1 = 2.258914f;
    const float two_sqrt_a = 2.244027f;
    const float minus_two_a = -2.5178282f;
    const float b0 = a * (ap1 + am1 * cw + two_sqrt_a * alpha);
    const float b1 = minus_two_a * (am1 + ap1 * cw);
    const float b2 = a * (ap1 + am1 * cw - two_sqrt_a * alpha);
    const float a0 = ap1 - am1 * cw + two_sqrt_a * alpha;
    const float a1 = 2.0f * (am1 - ap1 * cw);
    const float a2 = ap1 - am1 * cw - two_sqrt_a * alpha;
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Stage 2: the second-order high-pass at 38.13547 Hz.
BiquadCoefs design_high_pass(float fs) {
    const float f0 = std::min(38.13547f, 0.495f * fs);
    const float w = kTwoPi * f0 / fs;
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / 1.000654f;  // 2Q
    const float b0 = (1.0f + cw) / 2.0f;
    const float b1 = -(1.0f + cw);
    const float a0 = 1.0f + alpha;
    const float a1 = -2.0f * cw;
    const float a2 = 1.0f - alpha;
    return {b0 / a0, b1 / a0, b0 / a0, a1 / a0, a2 / a0};
}

std::size_t nearest_frames(float frames) {
    return static_cast<std::size_t>(std::max(std::lround(frames), 1L));
}

float loudness_of(double mean_power) {
    return 10.0f * std::log10(static_cast<float>(mean_power)) - 0.691f;
}

struct GatingBlock {
    double mean_power;
    float loudness;
};

}  // namespace

LoudnessReport analyze_loudness(std::span<const float> left, std::span<const float> right,
                                std::uint32_t sample_rate) {
    const std::size_t n = std::min(left.size(), right.size());
    const float fs = static_cast<float>(std::max<std::uint32_t>(sample_rate, 8000));
    const std::size_t block = nearest_frames(0.4f * fs);
    const std::size_t step = nearest_frames(0.1f * fs);

    KStage shelf_l{design_shelf(fs)};
    KStage shelf_r{shelf_l.c};
    KStage hp_l{design_high_pass(fs)};
    KStage hp_r{hp_l.c};

    // One pass filters both channels and takes the sample peak. Blocks are read
    // from running sums: `ring` keeps the last block + 1 prefix sums, so when a
    // block ends at frame e, the sum at its start (e - block) is the oldest
    // entry, right after the one just written.
    float peak = 0.0f;
    const float* l = left.data();
    const float* r = right.data();
    // Filters frames [from, to), folding the sample peak in; calls
    // sink(z) with each frame's K-weighted power.
    const auto filter_run = [&](std::size_t from, std::size_t to, auto&& sink) {
        for (std::size_t i = from; i < to; ++i) {
            const float al = std::fabs(l[i]);
            const float ar = std::fabs(r[i]);
            if (al > peak)
                peak = al;  // NaN never compares greater
            if (ar > peak)
                peak = ar;
            const float yl = hp_l.run(shelf_l.run(l[i]));
            const float yr = hp_r.run(shelf_r.run(r[i]));
            sink(yl * yl + yr * yr);
        }
    };

    float short_sum = 0.0f;  // the ungated mean of a buffer shorter than a block
    std::vector<GatingBlock> passing;
    if (n < block) {
        filter_run(0, n, [&short_sum](float z) { short_sum += z; });
    } else {
        std::vector<double> ring(block + 1, 0.0);
        double* const ring_data = ring.data();
        const std::size_t ring_size = ring.size();
        std::size_t write = 0;
        double running = 0.0;
        std::size_t next_end = block;
        std::size_t i = 0;
        while (i < n) {
            if (write + 1 == ring_size) {
                // The next prefix sum wraps to slot 0.
                filter_run(i, i + 1, [&](float z) {
                    running += static_cast<double>(z);
                    write = 0;
                    ring_data[0] = running;
                });
                ++i;
            } else {
                // Up to the next block end or the ring's end, whichever is
                // nearer, so the inner loop needs neither test.
                const std::size_t to = std::min({n, next_end, i + (ring_size - 1 - write)});
                filter_run(i, to, [&](float z) {
                    running += static_cast<double>(z);
                    ring_data[++write] = running;
                });
                i = to;
            }
            if (i == next_end) {
                const std::size_t oldest = write + 1 == ring_size ? 0 : write + 1;
                const double m = (running - ring_data[oldest]) / static_cast<double>(block);
                if (static_cast<float>(m) > 1e-12f) {
                    const float loudness = loudness_of(m);
                    if (loudness > -70.0f)
                        passing.push_back({m, loudness});
                }
                next_end += step;
            }
        }
    }

    LoudnessReport report;
    report.peak_dbfs = level_db(peak);
    if (peak < 1e-6f)
        return report;

    if (n < block) {
        const float mean = short_sum / static_cast<float>(n);
        if (mean > 1e-12f)
            report.integrated_lufs = 10.0f * std::log10(mean) - 0.691f;
        return report;
    }
    if (passing.empty())
        return report;

    double total = 0.0;
    for (const GatingBlock& b : passing)
        total += b.mean_power;
    const double relative_gate =
        10.0 * std::log10(std::max(total / static_cast<double>(passing.size()), 1e-12)) - 0.691 -
        10.0;
    double gated = 0.0;
    std::size_t count = 0;
    for (const GatingBlock& b : passing) {
        if (static_cast<double>(b.loudness) > relative_gate) {
            gated += b.mean_power;
            ++count;
        }
    }
    if (count == 0)
        return report;
    const double mean = gated / static_cast<double>(count);
    if (mean > 1e-12)
        report.integrated_lufs = static_cast<float>(10.0 * std::log10(mean) - 0.691);
    return report;
}

}  // namespace quillet::dsp
