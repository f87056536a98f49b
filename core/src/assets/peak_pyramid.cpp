#include "quillet/core/peak_pyramid.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "quillet/base/worker_pool.hpp"

namespace quillet::core {
namespace {

// The unit of work: 256 level-0 entries, 16384 frames, which cover whole
// entries of every upper level (256 = 4^4).
constexpr std::size_t kEntriesPerChunk = 256;
constexpr std::uint64_t kChunkFrames = kEntriesPerChunk * kPeakBaseFrames;
// How far ahead of the level-0 pass samples are fetched: a few 4 KiB pages.
constexpr std::size_t kPrefetchFloats = 2048 / sizeof(float);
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

// The lanes of one entry folded into its channels' summaries.
template <unsigned Channels>
[[gnu::always_inline]] inline void finish_lanes(const float* lo, const float* hi, const float* sq,
                                                std::size_t n, PeakEntry* out) {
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
    finish_lanes<Channels>(lo, hi, sq, n, out);
}

// Four whole entries side by side, each with exactly the lanes and the order
// of additions of summarise_interleaved, so the results are the same to the
// bit: a lane's sum of squares is one chain of dependent additions, and four
// independent chains keep the processor busy where one would wait on each.
template <unsigned Channels>
[[gnu::always_inline]] inline void summarise_four_interleaved(const float* data, PeakEntry* out) {
    static_assert(kLanes % Channels == 0);
    constexpr std::size_t kGroup = 4;
    constexpr std::size_t kCount = kPeakBaseFrames * Channels;
    float lo[kGroup][kLanes], hi[kGroup][kLanes], sq[kGroup][kLanes];
    for (std::size_t g = 0; g < kGroup; ++g) {
        for (std::size_t l = 0; l < kLanes; ++l) {
            lo[g][l] = kInf;
            hi[g][l] = -kInf;
            sq[g][l] = 0.0f;
        }
    }
    // Squares of every sample, infinite and NaN ones too: a non-finite sample
    // leaves its lane's sum non-finite (all terms are positive), and only then
    // is the entry summed again leaving those samples out. Adding a zero
    // changes no sum, so a finite sum here is the sum without them.
    for (std::size_t k = 0; k < kCount; k += kLanes) {
        for (std::size_t g = 0; g < kGroup; ++g) {
#pragma omp simd
            for (std::size_t l = 0; l < kLanes; ++l) {
                const float x = data[g * kCount + k + l];
                lo[g][l] = x < lo[g][l] ? x : lo[g][l];
                hi[g][l] = x > hi[g][l] ? x : hi[g][l];
                sq[g][l] += x * x;
            }
        }
    }
    for (std::size_t g = 0; g < kGroup; ++g) {
        bool finite = true;
        for (std::size_t l = 0; l < kLanes; ++l)
            finite = finite && sq[g][l] <= FLT_MAX;
        if (finite)
            finish_lanes<Channels>(lo[g], hi[g], sq[g], kPeakBaseFrames, out + g * Channels);
        else
            summarise_interleaved<Channels>(data + g * kCount, kPeakBaseFrames, out + g * Channels);
    }
}

// The level-0 entries of one chunk of interleaved audio: `chunk` holds the
// chunk's `frames` frames (at most kChunkFrames), whose first entry is entry
// `first` of the level. Cloned for AVX2 where the processor has it; the loop is
// the same plain code. Not under ThreadSanitizer: its instrumented clone
// resolver would run before the sanitizer's runtime is up and crash the
// program at load time.
#if defined(__SANITIZE_THREAD__)
#define QUILLET_PEAK_CLONES
#else
#define QUILLET_PEAK_CLONES __attribute__((target_clones("avx2", "default")))
#endif
QUILLET_PEAK_CLONES void summarise_chunk(const float* chunk, std::uint64_t frames,
                                         unsigned channels, std::size_t first,
                                         std::vector<std::vector<PeakEntry>>& entries) {
    const std::size_t count =
        static_cast<std::size_t>((frames + kPeakBaseFrames - 1) / kPeakBaseFrames);
    const std::size_t whole = static_cast<std::size_t>(frames / kPeakBaseFrames);
    std::size_t j = 0;
    if (channels <= 2) {
        // Spelled out: clang emits no default constructor inside a cloned function.
        PeakEntry four[8] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                             {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                             {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        for (; j + 4 <= whole; j += 4) {
            const float* at = chunk + j * kPeakBaseFrames * channels;
            // The loop does a lot per byte, so the processor runs only a little
            // ahead of it and every new page of a large mapping would cost a
            // full trip to memory: ask for the samples a few pages ahead.
            const std::size_t group_floats = 4 * kPeakBaseFrames * channels;
            for (std::size_t f = 0; f < group_floats; f += 16)
                __builtin_prefetch(at + kPrefetchFloats + f);
            if (channels == 2) {
                summarise_four_interleaved<2>(at, four);
                for (std::size_t g = 0; g < 4; ++g) {
                    entries[0][first + j + g] = four[2 * g];
                    entries[1][first + j + g] = four[2 * g + 1];
                }
            } else {
                summarise_four_interleaved<1>(at, four);
                for (std::size_t g = 0; g < 4; ++g)
                    entries[0][first + j + g] = four[g];
            }
        }
    }
    for (; j < count; ++j) {
        const std::uint64_t from = j * kPeakBaseFrames;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPeakBaseFrames, frames - from));
        const std::size_t i = first + j;
        if (channels == 2) {
            // Spelled out: clang emits no default constructor inside a cloned function.
            PeakEntry both[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
            summarise_interleaved<2>(chunk + from * 2, n, both);
            entries[0][i] = both[0];
            entries[1][i] = both[1];
        } else if (channels == 1) {
            summarise_interleaved<1>(chunk + from, n, &entries[0][i]);
        } else {
            for (unsigned c = 0; c < channels; ++c)
                entries[c][i] = summarise(chunk + from * channels + c, channels, n);
        }
    }
}

// Levels 1 to 4 over level-0 entries [first, last) of every channel, where
// `first` starts a chunk and `last` ends it (a multiple of kEntriesPerChunk, or
// the level's end): every upper entry they cover lies inside the chunk, so
// chunks are independent and each is combined while its entries are in cache.
void combine_chunk(std::vector<PeakLevel>& levels, std::size_t first, std::size_t last) {
    constexpr std::size_t kFactor = 4;
    for (std::size_t l = 1; l < levels.size(); ++l) {
        const std::size_t from = first / kFactor;
        const std::size_t to = (last + kFactor - 1) / kFactor;
        for (std::size_t c = 0; c < levels[l].entries.size(); ++c) {
            const std::vector<PeakEntry>& prev = levels[l - 1].entries[c];
            std::vector<PeakEntry>& out = levels[l].entries[c];
            for (std::size_t k = from; k < to; ++k) {
                const std::size_t begin = k * kFactor;
                const std::size_t n = std::min(kFactor, last - begin);
                out[k] = combine_peak_entries(std::span<const PeakEntry>(prev.data() + begin, n));
            }
        }
        first = from;
        last = to;
    }
}

// The five levels of `frames` frames and `channels` channels, sized, every
// entry zero.
std::vector<PeakLevel> sized_levels(std::uint64_t frames, unsigned channels) {
    std::vector<PeakLevel> levels(kPeakLevels);
    std::uint64_t per_entry = kPeakBaseFrames;
    for (PeakLevel& level : levels) {
        level.frames_per_entry = per_entry;
        const auto count = static_cast<std::size_t>((frames + per_entry - 1) / per_entry);
        level.entries.resize(channels);
        for (auto& channel : level.entries)
            channel.resize(count);
        per_entry *= 4;
    }
    return levels;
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
    pyramid.levels = sized_levels(frames, channels);
    const std::size_t count = pyramid.levels[0].entries[0].size();
    const float* data = samples.data();
    // One parallel pass: each chunk's level-0 entries, then the upper entries
    // they cover, while the chunk's entries are still in cache.
    const std::size_t chunks = (count + kEntriesPerChunk - 1) / kEntriesPerChunk;
    base::parallel_for_chunks(chunks, 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t chunk = b; chunk < e; ++chunk) {
            const std::size_t first = chunk * kEntriesPerChunk;
            const std::size_t last = std::min(first + kEntriesPerChunk, count);
            const std::uint64_t from = first * kPeakBaseFrames;
            summarise_chunk(data + from * channels,
                            std::min<std::uint64_t>(kChunkFrames, frames - from), channels, first,
                            pyramid.levels[0].entries);
            combine_chunk(pyramid.levels, first, last);
        }
    });
    return pyramid;
}

PeakPyramidBuilder::PeakPyramidBuilder(unsigned channels)
    : channels_(channels == 0 ? 1 : channels), stage_(kChunkFrames * channels_) {}

void PeakPyramidBuilder::add(std::span<const float> samples) {
    std::size_t offered = samples.size() / channels_;
    const float* data = samples.data();
    while (offered > 0) {
        if (staged_ == 0 && offered >= kChunkFrames) {
            // A whole chunk straight from the caller's buffer.
            summarise(data, kChunkFrames);
            data += kChunkFrames * channels_;
            offered -= kChunkFrames;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(kChunkFrames - staged_, offered);
        std::copy_n(data, n * channels_, stage_.data() + staged_ * channels_);
        staged_ += n;
        data += n * channels_;
        offered -= n;
        if (staged_ == kChunkFrames) {
            summarise(stage_.data(), kChunkFrames);
            staged_ = 0;
        }
    }
}

void PeakPyramidBuilder::summarise(const float* chunk, std::size_t frames) {
    if (levels_.empty())
        levels_ = sized_levels(0, channels_);
    const std::size_t first = static_cast<std::size_t>(frames_ / kPeakBaseFrames);
    frames_ += frames;
    // Room for the chunk's entries at every level, as the whole asset would have.
    std::uint64_t per_entry = kPeakBaseFrames;
    for (PeakLevel& level : levels_) {
        const auto count = static_cast<std::size_t>((frames_ + per_entry - 1) / per_entry);
        for (auto& channel : level.entries)
            channel.resize(count);
        per_entry *= 4;
    }
    summarise_chunk(chunk, frames, channels_, first, levels_[0].entries);
    combine_chunk(levels_, first, levels_[0].entries[0].size());
}

PeakPyramid PeakPyramidBuilder::finish() && {
    if (staged_ > 0) {
        summarise(stage_.data(), staged_);
        staged_ = 0;
    }
    PeakPyramid pyramid;
    if (frames_ > 0)
        pyramid.levels = std::move(levels_);
    return pyramid;
}

}  // namespace quillet::core
