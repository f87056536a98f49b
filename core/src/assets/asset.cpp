/*
 * Wraps a temporary file of interleaved 32-bit float samples as a const, shared asset. The
 * factories check the file's size against frames and channels and map the whole file read-only.
 * They then either take a ready peak pyramid or build one in a single pass over the mapping. The
 * asset owns the file and the mapping and releases both when destroyed. The queries read either
 * the raw samples or the pyramid level that best fits a column width.
 */
#include "quillet/core/asset.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <atomic>
#include <cerrno>
#include <cmath>

#include "quillet/base/numeric.hpp"

namespace quillet::core {
namespace {

// The increment is atomic, so assets built on different threads still get distinct ids, starting
// at 1.
std::atomic<std::uint64_t> g_next_asset_id{1};

// This is the largest sample count whose byte size, four bytes per float, still fits 64 bits:
// (2^62 − 1) × 4 = 2^64 − 4.
constexpr std::uint64_t kMaxSampleCount = (std::uint64_t{1} << 62) - 1;
// Doubled for two channels this gives 2^62 − 2, still within kMaxSampleCount.
constexpr std::uint64_t kMaxStereoFrames = (std::uint64_t{1} << 61) - 1;
// Frames per write in from_stereo_samples: 4096 floats, or 16 KiB of stack.
constexpr std::size_t kStageFrames = 2048;

}  // namespace

CoreError audio_size_overflow() {
    return CoreError::invalid_edit("Audio size overflow");
}

// Reached only with a Token, which the factories here pass. The rate is raised to at least 8000,
// so 0 becomes 8000.
Asset::Asset(Token, std::string name, std::optional<std::filesystem::path> source_path,
             TempFile file, void* map, std::size_t map_bytes, std::uint64_t frames,
             std::uint32_t sample_rate, std::uint16_t channels, PeakPyramid peaks)
    : name_(std::move(name)),
      peaks_(std::move(peaks)),
      source_path_(std::move(source_path)),
      file_(std::move(file)),
      map_(map),
      map_bytes_(map_bytes),
      id_(g_next_asset_id.fetch_add(1)),
      frames_(frames),
      sample_rate_(sample_rate < 8000 ? 8000 : sample_rate),
      channels_(channels) {
    // An empty asset keeps an empty span. The span covers frames × channels floats, which is fewer
    // than the mapped bytes when the file is longer than needed.
    if (map_ != nullptr) {
        samples_ = std::span<const float>(static_cast<const float*>(map_), frames_ * channels_);
    }
}

Asset::~Asset() {
    // Delete the file and close its handle, then release the mapping.
    { TempFile gone(std::move(file_)); }
    // A shared mapping outlives its closed file, so unmapping it last still releases it.
    if (map_ != nullptr)
        ::munmap(map_, map_bytes_);
}

CoreResult<AssetRef> Asset::from_temp_file(std::string name,
                                           std::optional<std::filesystem::path> source_path,
                                           std::uint32_t sample_rate, std::uint16_t channels,
                                           std::uint64_t frames, TempFile file) {
    return map_temp_file(std::move(name), std::move(source_path), sample_rate, channels, frames,
                         std::move(file), std::nullopt);
}

// The given pyramid is used as is and is not checked against the samples.
CoreResult<AssetRef> Asset::from_summarised_temp_file(
    std::string name, std::optional<std::filesystem::path> source_path, std::uint32_t sample_rate,
    std::uint16_t channels, std::uint64_t frames, TempFile file, PeakPyramid peaks) {
    return map_temp_file(std::move(name), std::move(source_path), sample_rate, channels, frames,
                         std::move(file), std::move(peaks));
}

CoreResult<AssetRef> Asset::map_temp_file(std::string name,
                                          std::optional<std::filesystem::path> source_path,
                                          std::uint32_t sample_rate, std::uint16_t channels,
                                          std::uint64_t frames, TempFile file,
                                          std::optional<PeakPyramid> summarised) {
    if (channels == 0)
        channels = 1;
    // An overflowing product fails, and the limit keeps the byte count below 2^64. Example: 48000
    // stereo frames give 96000 samples and 384000 expected bytes.
    const auto sample_count = base::checked_mul(frames, channels);
    if (!sample_count || *sample_count > kMaxSampleCount)
        return tl::unexpected(audio_size_overflow());
    const std::uint64_t expected = *sample_count * 4;
    // Zero frames skip fstat and mapping, since mmap refuses a zero length.
    if (expected == 0) {
        return std::make_shared<const Asset>(Token{}, std::move(name), std::move(source_path),
                                             std::move(file), nullptr, 0, 0, sample_rate, channels,
                                             PeakPyramid{});
    }

    struct stat st {};
    if (::fstat(file.fd(), &st) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < expected) {
        return tl::unexpected(CoreError::decode(
            fmt::format("PCM cache truncated: expected {} bytes, got {}", expected, size)));
    }
    // A longer file is accepted and mapped whole; map_bytes_ keeps that size for munmap.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd(), 0);
    if (map == MAP_FAILED)
        return tl::unexpected(CoreError::io_errno(errno));

    PeakPyramid peaks;
    if (summarised) {
        peaks = std::move(*summarised);
    } else {
        // Sequential advice for the one full pass; failing advice is harmless.
        (void)::madvise(map, size, MADV_SEQUENTIAL);
        // The pyramid is built from exactly sample_count floats and ignores any extra bytes at the
        // end of the file.
        peaks = build_peak_pyramid(
            std::span<const float>(static_cast<const float*>(map), *sample_count), channels);
        (void)::madvise(map, size, MADV_NORMAL);
    }

    return std::make_shared<const Asset>(Token{}, std::move(name), std::move(source_path),
                                         std::move(file), map, static_cast<std::size_t>(size),
                                         frames, sample_rate, channels, std::move(peaks));
}

CoreResult<AssetRef> Asset::from_stereo_temp_file(std::string name,
                                                  std::optional<std::filesystem::path> source_path,
                                                  std::uint32_t sample_rate, std::uint64_t frames,
                                                  TempFile file) {
    if (frames > kMaxStereoFrames)
        return tl::unexpected(audio_size_overflow());
    return from_temp_file(std::move(name), std::move(source_path), sample_rate, 2, frames,
                          std::move(file));
}

CoreResult<AssetRef> Asset::from_stereo_samples(std::string name, std::uint32_t sample_rate,
                                                std::span<const float> left,
                                                std::span<const float> right) {
    // The longer channel's extra samples are dropped. Left 5000 and right 4800 give 4800 frames,
    // written in blocks of 2048, 2048 and 704.
    const std::size_t frames = std::min(left.size(), right.size());
    auto writer = SampleFileWriter::create();
    if (!writer)
        return tl::unexpected(writer.error());
    float stage[kStageFrames * 2];
    // Empty input writes nothing, and the empty file then yields the zero-frame asset.
    for (std::size_t first = 0; first < frames; first += kStageFrames) {
        const std::size_t n = std::min(kStageFrames, frames - first);
        for (std::size_t i = 0; i < n; ++i) {
            stage[2 * i] = left[first + i];
            stage[2 * i + 1] = right[first + i];
        }
        if (auto r = writer->write(std::span<const float>(stage, n * 2)); !r) {
            return tl::unexpected(r.error());
        }
    }
    auto file = std::move(*writer).finish();
    if (!file)
        return tl::unexpected(file.error());
    return from_temp_file(std::move(name), std::nullopt, sample_rate, 2, frames, std::move(*file));
}

// Columns summarise frames [start, end) of the first channel only. Bad ranges, zero columns and
// empty assets give an empty vector. Columns past the last frame keep the value resize gave them.
std::vector<PeakEntry> Asset::peak_columns(std::uint64_t start, std::uint64_t end,
                                           std::uint64_t columns) const {
    std::vector<PeakEntry> out;
    if (end <= start || columns == 0 || frames_ == 0)
        return out;
    out.resize(columns);
    const double span = static_cast<double>(end - start) / static_cast<double>(columns);
    const double s = static_cast<double>(start);

    // Raw samples are read for narrow columns or when there is no pyramid.
    if (span < static_cast<double>(kPeakBaseFrames) || peaks_.levels.empty()) {
        for (std::uint64_t c = 0; c < columns; ++c) {
            const auto a =
                static_cast<std::uint64_t>(std::floor(s + static_cast<double>(c) * span));
            if (a >= frames_)
                continue;
            // At span 2.5 (1000 frames over 400 columns), column 1 covers floor(2.5) = 2 to
            // ceil(5.0) = 5, which is frames 2 to 4. Keeping b ≥ a + 1 means a column narrower
            // than a frame still reads one.
            auto b = static_cast<std::uint64_t>(std::ceil(s + static_cast<double>(c + 1) * span));
            b = std::min(std::max(b, a + 1), frames_);
            float lo = std::numeric_limits<float>::infinity();
            float hi = -std::numeric_limits<float>::infinity();
            double sum_sq = 0.0;
            for (std::uint64_t f = a; f < b; ++f) {
                const float x = samples_[f * channels_];
                lo = x < lo ? x : lo;
                hi = x > hi ? x : hi;
                // As in the pyramid: a non-finite sample adds nothing to the sum.
                const double d = std::isfinite(x) ? static_cast<double>(x) : 0.0;
                sum_sq += d * d;
            }
            out[c] = {lo, hi, static_cast<float>(std::sqrt(sum_sq / static_cast<double>(b - a)))};
        }
        return out;
    }

    // Picks the coarsest level whose entry still fits in a column; level 0 always qualifies
    // because span is at least kPeakBaseFrames. If one level has 1024 frames per entry and the
    // next 4096, span 3000 picks the 1024 one.
    std::size_t level = 0;
    for (std::size_t l = 0; l < peaks_.levels.size(); ++l) {
        if (static_cast<double>(peaks_.levels[l].frames_per_entry) <= span)
            level = l;
    }
    const auto& entries = peaks_.levels[level].entries[0];
    const double f = static_cast<double>(peaks_.levels[level].frames_per_entry);
    const std::uint64_t count = entries.size();
    for (std::uint64_t c = 0; c < columns; ++c) {
        const double from = s + static_cast<double>(c) * span;
        // These are the entries that overlap the column. At 1024 frames per entry, a column over
        // frames 3000 to 6000 takes entries 2 to 5 and combines them into one.
        const auto a = static_cast<std::uint64_t>(std::floor(from / f));
        if (a >= count)
            continue;
        auto b = static_cast<std::uint64_t>(std::ceil((from + span) / f));
        b = std::min(std::max(b, a + 1), count);
        out[c] = b - a == 1 ? entries[a]
                            : combine_peak_entries(std::span<const PeakEntry>(
                                  entries.data() + a, static_cast<std::size_t>(b - a)));
    }
    return out;
}

// Searches `window` frames on each side of `frame` for a sign change of the mono signal, or of the
// mean of the first two channels.
std::uint64_t Asset::nearest_zero_crossing(std::uint64_t frame, std::uint64_t window) const {
    if (frames_ == 0)
        return 0;
    // A single-frame asset, or a frame past the end, is clamped to the last frame.
    if (frames_ < 2 || frame >= frames_)
        return std::min(frame, frames_ - 1);
    auto v = [&](std::uint64_t i) -> float {
        const float* p = samples_.data() + i * channels_;
        return channels_ == 1 ? p[0] : (p[0] + p[1]) * 0.5f;
    };
    const float at = v(frame);
    if (std::fabs(at) <= 1e-4f)
        return frame;
    // lo is at least 1 because each step compares frames i − 1 and i, and adding at most frames_
    // keeps hi from wrapping. Frame 100 with window 10 scans the pairs (89, 90) to (109, 110).
    const std::uint64_t lo = std::max<std::uint64_t>(frame > window ? frame - window : 0, 1);
    const std::uint64_t hi = std::min(frame + std::min(window, frames_), frames_ - 1);
    if (lo > hi)
        return frame;

    std::uint64_t quietest = frame;
    float best_level = std::fabs(at);
    std::optional<std::uint64_t> crossing;
    auto distance = [&](std::uint64_t i) { return i > frame ? i - frame : frame - i; };
    for (std::uint64_t i = lo; i <= hi; ++i) {
        const float a = v(i - 1);
        const float b = v(i);
        if (std::fabs(b) < best_level) {
            best_level = std::fabs(b);
            quietest = i;
        }
        if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f)) {
            // Of the pair around a sign change, the one nearer zero is taken. An exact zero counts
            // as a change, and a tie in distance keeps the earlier crossing.
            const std::uint64_t candidate = std::fabs(a) < std::fabs(b) ? i - 1 : i;
            if (!crossing || distance(candidate) < distance(*crossing))
                crossing = candidate;
        }
    }
    // With no sign change, the result is the quietest frame scanned, or `frame` if none is
    // quieter.
    return crossing.value_or(quietest);
}

}  // namespace quillet::core
