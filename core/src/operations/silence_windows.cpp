/*
 * Turns two channels into per-window silence marks, and the marks into keep ranges. make derives
 * the window, shortest run, head and tail margins and threshold from the rate and settings.
 * mark_silent_windows and measure_window_levels rate each window by the RMS of the louder channel
 * per frame. long_silent_runs joins marked windows into runs at least min_run frames long, and
 * keep_ranges_from_windows drops each run's middle, leaving head frames after its start and tail
 * frames before its end. detect_keep_ranges runs the whole chain over buffers in memory.
 */
#include "operations/silence_windows.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/base/numeric.hpp"
#include "quillet/base/worker_pool.hpp"

namespace quillet::core {
namespace {

// x rounded to the nearest integer, halves away from zero; NaN gives 0.
std::uint64_t nearest(double x) {
    return base::saturating_cast<std::uint64_t>(std::round(x));
}

struct SilentRun {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// Runs are kept in frames, each ending where the first loud window begins. A run still open after
// the last mark closes at `frames`, because the last window may be partial.
std::vector<SilentRun> long_silent_runs(std::span<const std::uint8_t> silent, std::uint64_t frames,
                                        const SilenceWindowing& w) {
    std::vector<SilentRun> runs;
    bool open = false;
    std::uint64_t run_start = 0;
    for (std::size_t k = 0; k < silent.size(); ++k) {
        const std::uint64_t p = static_cast<std::uint64_t>(k) * w.window;
        if (silent[k]) {
            if (!open) {
                open = true;
                run_start = p;
            }
        } else if (open) {
            open = false;
            // Example at 48000 Hz with window 480: silent windows 10 to 59 give the run [4800,
            // 28800), 24000 frames, kept when min_run is 21600.
            if (p - run_start >= w.min_run)
                runs.push_back({run_start, p});
        }
    }
    if (open && frames - run_start >= w.min_run)
        runs.push_back({run_start, frames});
    return runs;
}

}  // namespace

SilenceWindowing SilenceWindowing::make(std::uint32_t sample_rate, const SilenceSettings& s) {
    // Flooring the rate at 8000 keeps the window at 80 frames or more.
    const double r = static_cast<double>(std::max<std::uint32_t>(sample_rate, 8000));
    const double min_silence = static_cast<double>(s.min_silence_secs);
    SilenceWindowing w;
    w.window = std::max<std::uint64_t>(nearest(r * 0.01), 1);
    // The shortest run is never under 50 ms.
    w.min_run = nearest(std::max(min_silence, 0.05) * r);
    const double keep = std::min(std::max(static_cast<double>(s.keep_secs), 0.0), min_silence);
    // Keep is clamped to [0, min_silence], and the margin is capped at min_run, so head plus tail
    // never exceed a run that qualifies. Example at 48000 Hz: 0.15 s gives 7200, so head 3600 and
    // tail 3600; an odd 7201 gives tail 3601.
    const std::uint64_t margin = std::min(nearest(keep * r), w.min_run);
    w.head = margin / 2;
    w.tail = margin - w.head;
    w.threshold_db = static_cast<double>(s.threshold_db);
    return w;
}

namespace {

// m must be above zero; the callers pass min(window, count - p) with p < count.
double window_level(const float* l, const float* r, std::size_t m) noexcept {
    double sum = 0.0;
#pragma omp simd reduction(+ : sum)
    for (std::size_t i = 0; i < m; ++i) {
        const float a = std::fabs(l[i]);
        const float b = std::fabs(r[i]);
        const double peak = static_cast<double>(a > b ? a : b);
        sum += peak * peak;
    }
    const double value = std::sqrt(sum / static_cast<double>(m));
    // The -120 dB floor avoids taking the log of zero.
    return value <= 1e-6 ? -120.0 : 20.0 * std::log10(value);
}

}  // namespace

void measure_window_levels(const float* left, const float* right, std::size_t count,
                           std::uint64_t window_frames, double* level) noexcept {
    const std::size_t window = static_cast<std::size_t>(window_frames);
    for (std::size_t p = 0, k = 0; p < count; p += window, ++k)
        level[k] = window_level(left + p, right + p, std::min(window, count - p));
}

SilenceReport silence_report(std::uint64_t total, std::span<const FrameRange> keep,
                             std::uint32_t sample_rate) {
    // A rate of 0 counts as 1 so the divisions stay finite.
    const double rate = static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
    const std::uint64_t kept = kept_frames(keep);
    SilenceReport report;
    // Each gap is one cut between two kept ranges.
    report.gaps = keep.size() > 1 ? keep.size() - 1 : 0;
    report.total_secs = static_cast<double>(total) / rate;
    report.kept_secs = static_cast<double>(kept) / rate;
    report.removed_secs = static_cast<double>(base::sat_sub(total, kept)) / rate;
    return report;
}

void mark_silent_windows(const float* left, const float* right, std::size_t count,
                         const SilenceWindowing& w, std::uint8_t* silent) noexcept {
    const std::size_t window = static_cast<std::size_t>(w.window);
    // The last window covers only the frames left, so it may be shorter.
    for (std::size_t p = 0, k = 0; p < count; p += window, ++k) {
        const double level = window_level(left + p, right + p, std::min(window, count - p));
        silent[k] = level < w.threshold_db ? 1 : 0;
    }
}

std::vector<FrameRange> keep_ranges_from_windows(std::span<const std::uint8_t> silent,
                                                 std::uint64_t frames, const SilenceWindowing& w) {
    std::vector<FrameRange> keep;
    if (frames == 0)
        return keep;
    const std::vector<SilentRun> runs = long_silent_runs(silent, frames, w);
    // With no long run the whole stretch is kept.
    if (runs.empty()) {
        keep.push_back({0, frames});
        return keep;
    }
    keep.reserve(runs.size() + 1);
    std::uint64_t prev = 0;
    for (const SilentRun& run : runs) {
        // Example: run [4800, 28800) with head and tail 3600 cuts [8400, 25200). It keeps [prev,
        // 8400), and the next kept range starts at 25200.
        const std::uint64_t cut_start = run.start + w.head;
        const std::uint64_t cut_end = base::sat_sub(run.end, w.tail);
        // Equal margins and run length leave an empty cut.
        if (cut_start >= cut_end)
            continue;  // too short to lose anything: the run stays whole
        const std::uint64_t kept_end = std::min(cut_start, run.end);
        if (kept_end > prev)
            keep.push_back({prev, kept_end});
        prev = std::max(cut_end, kept_end);
    }
    if (prev < frames)
        keep.push_back({prev, frames});
    return keep;
}

std::uint64_t kept_frames(std::span<const FrameRange> ranges) {
    std::uint64_t sum = 0;
    for (const FrameRange& r : ranges)
        sum += r.end - r.start;
    return sum;
}

std::vector<FrameRange> detect_keep_ranges(std::span<const float> left,
                                           std::span<const float> right, std::uint32_t sample_rate,
                                           const SilenceSettings& settings) {
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return {};
    const SilenceWindowing w = SilenceWindowing::make(sample_rate, settings);
    std::vector<std::uint8_t> silent(w.window_count(n));
    // Windows are independent: mark them in parallel, in chunks big enough to
    // outweigh the scheduling.
    constexpr std::size_t kWindowsPerTask = 2048;
    // Each chunk starts on a window boundary (k0 times window), and only the last chunk is clipped
    // at n. The marks therefore match a single serial pass.
    base::parallel_for_chunks(silent.size(), kWindowsPerTask, [&](std::size_t k0, std::size_t k1) {
        const std::size_t p0 = k0 * static_cast<std::size_t>(w.window);
        const std::size_t p1 = std::min(n, k1 * static_cast<std::size_t>(w.window));
        mark_silent_windows(left.data() + p0, right.data() + p0, p1 - p0, w, silent.data() + k0);
    });
    return keep_ranges_from_windows(silent, n, w);
}

}  // namespace quillet::core
