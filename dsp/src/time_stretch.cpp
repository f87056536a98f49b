// Time stretch by waveform-similarity overlap-add. Hann-windowed segments of
// the input are laid down every half window in the output; each is taken from
// the input position near its nominal place whose waveform best continues the
// previous segment, judged on the mono sum of both channels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "large_buffer.hpp"
#include "quillet/base/numeric.hpp"
#include "quillet/dsp/time_pitch.hpp"
#include "time_pitch_common.hpp"
#include "vector_kernels.hpp"

namespace quillet::dsp {

namespace {

std::int64_t nearest(double x) {
    return base::saturating_cast<std::int64_t>(std::round(x));
}

// The interpolation used for inputs too short for a window and its search:
// it changes the pitch with the duration.
StereoSamples stretch_by_interpolation(std::span<const float> left, std::span<const float> right,
                                       std::size_t n, std::size_t out_len, double f) {
    StereoSamples out{std::vector<float>(out_len), std::vector<float>(out_len)};
    const double last = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < out_len; ++i) {
        const double pos = std::min(static_cast<double>(i) * f, last);
        const std::size_t i0 = static_cast<std::size_t>(pos);
        const std::size_t i1 = std::min(i0 + 1, n - 1);
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        out.left[i] = left[i0] + (left[i1] - left[i0]) * frac;
        out.right[i] = right[i0] + (right[i1] - right[i0]) * frac;
    }
    return out;
}

// Every second sample of the mono guide signal (the mean of both channels)
// from frame `first` on, split by parity, so that the similarity sums over
// every second sample read contiguous memory. Only the stretch one segment
// search needs is made, so the guide never costs a copy of the input.
class GuideWindow {
  public:
    explicit GuideWindow(std::size_t capacity) {
        phase_[0].resize(capacity / 2 + 1);
        phase_[1].resize(capacity / 2 + 1);
    }
    void fill(std::span<const float> left, std::span<const float> right, std::int64_t first,
              std::size_t count) {
        first_ = first;
        const std::size_t f = static_cast<std::size_t>(first);
        for (std::size_t i = 0; i < count; ++i) {
            phase_[i & 1][i >> 1] = (left[f + i] + right[f + i]) * 0.5f;
        }
    }
    // mono[c], mono[c + 2], mono[c + 4], ...
    const float* at(std::int64_t c) const {
        const std::int64_t off = c - first_;
        return phase_[off & 1].data() + static_cast<std::size_t>(off >> 1);
    }

  private:
    std::vector<float> phase_[2];
    std::int64_t first_ = 0;
};

}  // namespace

StereoSamples time_stretch(std::span<const float> left, std::span<const float> right,
                           std::uint32_t sample_rate, float factor) {
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return {};
    const double f = detail::clamp_time_factor(factor);
    if (detail::is_unity_factor(f))
        return detail::copy_frames(left, right, n);
    const std::uint64_t rate = std::max<std::uint32_t>(sample_rate, 8000);

    const std::size_t out_len =
        static_cast<std::size_t>(std::max<std::int64_t>(nearest(static_cast<double>(n) / f), 1));
    // About 40 ms windows (never over 4096 frames), even so that two halves
    // overlap exactly; the search reaches about 12 ms, at most half a window.
    std::size_t w_len = static_cast<std::size_t>(std::min<std::uint64_t>(rate / 25, 4096));
    if (w_len % 2 != 0)
        ++w_len;
    const std::size_t hop = w_len / 2;
    const std::int64_t radius =
        static_cast<std::int64_t>(std::min<std::uint64_t>(rate * 12 / 1000, hop));

    if (n < w_len + 64)
        return stretch_by_interpolation(left, right, n, out_len, f);

    std::vector<float> window(w_len);
    for (std::size_t i = 0; i < w_len; ++i) {
        window[i] = static_cast<float>(
            0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                  static_cast<double>(w_len))));
    }

    // Terms of the similarity sums: j = 0, 2, 4, ... < hop.
    const std::size_t terms = (hop + 1) / 2;
    GuideWindow reference(hop);
    GuideWindow candidates(2 * static_cast<std::size_t>(radius) + 1 + hop);

    // The channel sums become the result; the window sums are not stored (see
    // the normalisation below).
    std::vector<float> sum_l = detail::zeroed_large(out_len + w_len);
    std::vector<float> sum_r = detail::zeroed_large(out_len + w_len);
    auto lay_segment = [&](std::size_t out_pos, std::size_t in_pos) {
        float* dl = sum_l.data() + out_pos;
        float* dr = sum_r.data() + out_pos;
        const float* sl = left.data() + in_pos;
        const float* sr = right.data() + in_pos;
#pragma omp simd
        for (std::size_t i = 0; i < w_len; ++i) {
            dl[i] += window[i] * sl[i];
            dr[i] += window[i] * sr[i];
        }
    };
    lay_segment(0, 0);

    const detail::VectorKernels& k = detail::vector_kernels();
    const std::int64_t last = static_cast<std::int64_t>(n - w_len);
    std::int64_t prev = 0;
    for (std::size_t out_pos = hop; out_pos < out_len; out_pos += hop) {
        const std::int64_t cont = std::min(prev + static_cast<std::int64_t>(hop), last);
        const std::int64_t target = std::min(nearest(static_cast<double>(out_pos) * f), last);
        const std::int64_t lo = std::max<std::int64_t>(target - radius, 0);
        const std::int64_t hi = std::min(target + radius, last);
        std::int64_t best = target;
        if (lo <= hi) {
            reference.fill(left, right, cont, hop);
            candidates.fill(left, right, lo, static_cast<std::size_t>(hi - lo) + hop);
            const float* ref = reference.at(cont);
            double best_score = -std::numeric_limits<double>::infinity();
            auto consider = [&](std::int64_t c) {
                float cross = 0.0f, energy = 0.0f;
                k.cross_energy(ref, candidates.at(c), terms, &cross, &energy);
                const double score =
                    static_cast<double>(cross) / std::sqrt(1e-10 + static_cast<double>(energy));
                if (score > best_score) {
                    best_score = score;
                    best = c;
                }
            };
            for (std::int64_t c = lo; c <= hi; c += 2)
                consider(c);
            const std::int64_t fine_lo = std::max(best - 2, lo);
            const std::int64_t fine_hi = std::min(best + 2, hi);
            for (std::int64_t c = fine_lo; c <= fine_hi; ++c)
                consider(c);
        }
        lay_segment(out_pos, static_cast<std::size_t>(best));
        prev = best;
    }

    // Segments start every hop and span two hops, so a position is covered by
    // the segment starting in its own hop and the one before. Their window
    // weights are added in the order the segments were laid down.
    for (std::size_t i = 0; i < out_len; ++i) {
        const std::size_t seg = i / hop;
        float weight = 0.0f;
        if (seg >= 1)
            weight += window[i - (seg - 1) * hop];
        weight += window[i - seg * hop];
        if (weight > 1e-4f) {
            sum_l[i] /= weight;
            sum_r[i] /= weight;
        }
    }
    sum_l.resize(out_len);
    sum_r.resize(out_len);
    return {std::move(sum_l), std::move(sum_r)};
}

}  // namespace quillet::dsp
