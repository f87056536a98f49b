#include "quillet/core/peak_pyramid.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

#include "quillet/base/worker_pool.hpp"

namespace quillet::core {
namespace {

constexpr std::size_t kEntriesPerChunk = 256;  // 16384 frames per parallel chunk
constexpr float kInf = std::numeric_limits<float>::infinity();

float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// One level-0 entry of one channel: samples at data[0], data[stride], ...
// NaN never wins a comparison, so it is ignored by min and max; a sample that
// is NaN or infinite adds nothing to the sum of squares (the count stays), so
// one bad sample cannot poison a whole column.
PeakEntry summarise(const float* data, std::size_t stride, std::size_t n) {
    float lo = kInf;
    float hi = -kInf;
    double sum_sq = 0.0;
#pragma omp simd reduction(min : lo) reduction(max : hi) reduction(+ : sum_sq)
    for (std::size_t i = 0; i < n; ++i) {
        const float x = data[i * stride];
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
        const double d = std::fabs(x) <= FLT_MAX ? static_cast<double>(x) : 0.0;
        sum_sq += d * d;
    }
    const double count = n > 0 ? static_cast<double>(n) : 1.0;
    return {finite_or_zero(lo), finite_or_zero(hi), static_cast<float>(std::sqrt(sum_sq / count))};
}

// Interleaved mono or stereo in one pass: the samples are read contiguously in
// groups of kLanes, so lane l always holds channel l % channels. Keeping the
// lanes apart until the end lets the compiler vectorise the loop.
constexpr std::size_t kLanes = 8;

template <unsigned Channels>
[[gnu::always_inline]] inline void summarise_interleaved(const float* data, std::size_t n,
                                                         PeakEntry* out) {
    static_assert(kLanes % Channels == 0);
    // Squares are summed in single precision per lane (at most 64 / kLanes * Channels
    // terms, well inside the precision the rms is drawn with) and the lanes in double.
    float lo[kLanes], hi[kLanes], sq[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {
        lo[l] = kInf;
        hi[l] = -kInf;
        sq[l] = 0.0f;
    }
    const std::size_t count = n * Channels;
    const std::size_t whole = count - count % kLanes;
    for (std::size_t k = 0; k < whole; k += kLanes) {
#pragma omp simd
        for (std::size_t l = 0; l < kLanes; ++l) {
            const float x = data[k + l];
            lo[l] = x < lo[l] ? x : lo[l];
            hi[l] = x > hi[l] ? x : hi[l];
            const float d = std::fabs(x) <= FLT_MAX ? x : 0.0f;
            sq[l] += d * d;
        }
    }
    for (std::size_t k = whole; k < count; ++k) {
        const std::size_t l = k - whole;
        const float x = data[k];
        lo[l] = x < lo[l] ? x : lo[l];
        hi[l] = x > hi[l] ? x : hi[l];
        const float d = std::fabs(x) <= FLT_MAX ? x : 0.0f;
        sq[l] += d * d;
    }
    const double frames = n > 0 ? static_cast<double>(n) : 1.0;
    for (unsigned c = 0; c < Channels; ++c) {
        float cl = kInf, ch = -kInf;
        double cs = 0.0;
        for (std::size_t l = c; l < kLanes; l += Channels) {
            cl = lo[l] < cl ? lo[l] : cl;
            ch = hi[l] > ch ? hi[l] : ch;
            cs += static_cast<double>(sq[l]);
        }
        out[c] = {finite_or_zero(cl), finite_or_zero(ch),
                  static_cast<float>(std::sqrt(cs / frames))};
    }
}

// Level-0 entries [first, last) of interleaved mono or stereo audio. Cloned for
// AVX2 where the processor has it; the loop is the same plain code. Not under
// ThreadSanitizer: its instrumented clone resolver would run before the
// sanitizer's runtime is up and crash the program at load time.
#if defined(__SANITIZE_THREAD__)
#define QUILLET_PEAK_CLONES
#else
#define QUILLET_PEAK_CLONES __attribute__((target_clones("avx2", "default")))
#endif
QUILLET_PEAK_CLONES void summarise_run(const float* data, std::uint64_t frames, unsigned channels,
                                       std::size_t first, std::size_t last,
                                       std::vector<std::vector<PeakEntry>>& entries) {
    for (std::size_t i = first; i < last; ++i) {
        const std::uint64_t from = i * kPeakBaseFrames;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPeakBaseFrames, frames - from));
        if (channels == 2) {
            // Spelled out: clang emits no default constructor inside a cloned function.
            PeakEntry both[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
            summarise_interleaved<2>(data + from * 2, n, both);
            entries[0][i] = both[0];
            entries[1][i] = both[1];
        } else {
            summarise_interleaved<1>(data + from, n, &entries[0][i]);
        }
    }
}

PeakLevel build_level0(std::span<const float> samples, unsigned channels, std::uint64_t frames) {
    PeakLevel level;
    level.frames_per_entry = kPeakBaseFrames;
    const std::size_t count =
        static_cast<std::size_t>((frames + kPeakBaseFrames - 1) / kPeakBaseFrames);
    level.entries.resize(channels);
    for (auto& channel : level.entries)
        channel.resize(count);
    const float* data = samples.data();

    if (channels <= 2) {
        // Mono, or both stereo channels together, in one parallel pass.
        base::parallel_for_chunks(count, kEntriesPerChunk, [&](std::size_t b, std::size_t e) {
            summarise_run(data, frames, channels, b, e, level.entries);
        });
        return level;
    }
    // Three or more channels: one pass per channel.
    for (unsigned c = 0; c < channels; ++c) {
        auto& out = level.entries[c];
        base::parallel_for_chunks(count, kEntriesPerChunk, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i) {
                const std::uint64_t from = i * kPeakBaseFrames;
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(kPeakBaseFrames, frames - from));
                out[i] = summarise(data + from * channels + c, channels, n);
            }
        });
    }
    return level;
}

PeakLevel build_upper_level(const PeakLevel& previous) {
    constexpr std::size_t kFactor = 4;
    PeakLevel level;
    level.frames_per_entry = previous.frames_per_entry * kFactor;
    level.entries.reserve(previous.entries.size());
    for (const auto& prev : previous.entries) {
        std::vector<PeakEntry> out((prev.size() + kFactor - 1) / kFactor);
        for (std::size_t k = 0; k < out.size(); ++k) {
            const std::size_t first = k * kFactor;
            const std::size_t n = std::min(kFactor, prev.size() - first);
            out[k] = combine_peak_entries(std::span<const PeakEntry>(prev.data() + first, n));
        }
        level.entries.push_back(std::move(out));
    }
    return level;
}

}  // namespace

PeakEntry combine_peak_entries(std::span<const PeakEntry> entries) {
    float lo = kInf;
    float hi = -kInf;
    double sum_sq = 0.0;
    for (const auto& e : entries) {
        lo = e.min < lo ? e.min : lo;
        hi = e.max > hi ? e.max : hi;
        sum_sq += static_cast<double>(e.rms) * static_cast<double>(e.rms);
    }
    const double count = entries.empty() ? 1.0 : static_cast<double>(entries.size());
    return {finite_or_zero(lo), finite_or_zero(hi), static_cast<float>(std::sqrt(sum_sq / count))};
}

PeakPyramid build_peak_pyramid(std::span<const float> samples, unsigned channels) {
    PeakPyramid pyramid;
    if (channels == 0)
        channels = 1;
    if (samples.empty() || samples.size() < channels)
        return pyramid;
    const std::uint64_t frames = samples.size() / channels;
    pyramid.levels.reserve(kPeakLevels);
    pyramid.levels.push_back(build_level0(samples, channels, frames));
    for (int l = 1; l < kPeakLevels; ++l) {
        pyramid.levels.push_back(build_upper_level(pyramid.levels.back()));
    }
    return pyramid;
}

}  // namespace quillet::core
