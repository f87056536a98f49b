// The plain analysis mix, whole (Project::render_analysis_mix) or as window
// marks rendered block by block.
#include "mix/analysis_mix.hpp"

#include <algorithm>

#include "quillet/base/worker_pool.hpp"
#include "quillet/core/clip_render.hpp"

namespace quillet::core {
namespace {

// Frames per parallel task, about 5 s at 48 kHz: big enough that scheduling
// costs nothing, small enough that the four buffers of a task (4 MiB) stay
// warm and every worker may keep its own for the whole run.
constexpr std::size_t kFramesPerTask = std::size_t{1} << 18;

}  // namespace

// A set scope keeps only the track with that id. Muted tracks are dropped whatever the scope, and
// solo is not looked at here.
std::vector<const Track*> plain_mix_tracks(const TrackList& tracks, TrackScope scope) {
    std::vector<const Track*> out;
    for (const Track& t : tracks) {
        if (t.muted || (scope && t.id != *scope))
            continue;
        out.push_back(&t);
    }
    return out;
}

void render_plain_mix(std::span<const Track* const> tracks, std::uint64_t start,
                      std::span<float> left, std::span<float> right, std::span<float> scratch_left,
                      std::span<float> scratch_right) noexcept {
    // Both channels are cut to the shorter length, so every later loop can index left and right
    // with the same n.
    const std::size_t n = std::min(left.size(), right.size());
    left = left.first(n);
    right = right.first(n);
    // With no tracks the mix is silence, and the scratch buffers are left untouched.
    if (tracks.empty()) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        return;
    }
    // The first track renders straight into the mix: adding it to zeros would
    // give the same samples.
    render_clips(tracks[0]->clips, start, left, right);
    float* sl = scratch_left.data();
    float* sr = scratch_right.data();
    // From the second track on, each render goes to scratch and is added to the mix. With one
    // track this loop never runs, so the scratch spans may be empty.
    for (std::size_t t = 1; t < tracks.size(); ++t) {
        render_clips(tracks[t]->clips, start, scratch_left.first(n), scratch_right.first(n));
        float* l = left.data();
        float* r = right.data();
#pragma omp simd
        for (std::size_t i = 0; i < n; ++i) {
            l[i] += sl[i];
            r[i] += sr[i];
        }
    }
}

std::vector<std::uint8_t> mark_stretch_windows(const Project& project,
                                               const OperationStretch& stretch,
                                               const SilenceWindowing& w) {
    const std::uint64_t n = stretch.length();
    // Holds one byte per window. Each task writes only its own range of window indices, so no two
    // tasks write the same byte.
    std::vector<std::uint8_t> silent(w.window_count(n));
    const std::vector<const Track*> tracks = plain_mix_tracks(project.tracks, stretch.scope);
    if (tracks.empty()) {
        // Digital silence reads -120 dB in every window.
        std::fill(silent.begin(), silent.end(), -120.0 < w.threshold_db ? 1 : 0);
        return silent;
    }
    const std::size_t window = static_cast<std::size_t>(w.window);
    // Example: a 4800-frame window gives 262144 / 4800 = 54 windows per task and a block of 259200
    // frames. A window longer than kFramesPerTask still gets one window per task.
    const std::size_t windows_per_task = std::max<std::size_t>(kFramesPerTask / window, 1);
    const std::size_t block = windows_per_task * window;
    base::parallel_for_chunks(silent.size(), windows_per_task, [&](std::size_t k0, std::size_t k1) {
        // Reused by every task of this thread, so the pages are touched once.
        thread_local std::vector<float> buffers;
        // Holds four block-sized regions: mix left, mix right and the two scratch channels. The
        // buffer only grows, so a later call with a larger window reallocates it.
        if (buffers.size() < 4 * block)
            buffers.assign(4 * block, 0.0f);
        const std::span<float> all(buffers);
        const std::uint64_t p0 = static_cast<std::uint64_t>(k0) * window;
        // The last chunk may stop short at the stretch end. With n = 1000000 and a window of 4800,
        // its final window starts at 998400 and holds 1600 frames.
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, k1 * window) - p0);
        const auto l = all.subspan(0, count);
        const auto r = all.subspan(block, count);
        render_plain_mix(tracks, stretch.start + p0, l, r, all.subspan(2 * block, count),
                         all.subspan(3 * block, count));
        // p0 is a multiple of window, so each chunk's windows start on the same frames a whole-mix
        // pass would use. That is why per-chunk marks match a single pass.
        mark_silent_windows(l.data(), r.data(), count, w, silent.data() + k0);
    });
    return silent;
}

std::vector<double> measure_stretch_levels(const Project& project, const OperationStretch& stretch,
                                           std::uint64_t window_frames) {
    const std::uint64_t n = stretch.length();
    // A zero window would divide by zero in the count below, so it becomes 1.
    const std::uint64_t w = std::max<std::uint64_t>(window_frames, 1);
    // Digital silence reads -120 dB in every window.
    std::vector<double> level(static_cast<std::size_t>((n + w - 1) / w), -120.0);
    const std::vector<const Track*> tracks = plain_mix_tracks(project.tracks, stretch.scope);
    if (tracks.empty())
        return level;
    const std::size_t window = static_cast<std::size_t>(w);
    const std::size_t windows_per_task = std::max<std::size_t>(kFramesPerTask / window, 1);
    const std::size_t block = windows_per_task * window;
    base::parallel_for_chunks(level.size(), windows_per_task, [&](std::size_t k0, std::size_t k1) {
        thread_local std::vector<float> buffers;
        if (buffers.size() < 4 * block)
            buffers.assign(4 * block, 0.0f);
        const std::span<float> all(buffers);
        const std::uint64_t p0 = static_cast<std::uint64_t>(k0) * window;
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, k1 * window) - p0);
        const auto l = all.subspan(0, count);
        const auto r = all.subspan(block, count);
        render_plain_mix(tracks, stretch.start + p0, l, r, all.subspan(2 * block, count),
                         all.subspan(3 * block, count));
        measure_window_levels(l.data(), r.data(), count, w, level.data() + k0);
    });
    return level;
}

// Returns nothing when operation_stretch finds no stretch. Otherwise it renders the whole stretch
// in one piece into buffers of its full length.
std::optional<AnalysisMix> Project::render_analysis_mix() const {
    const auto stretch = operation_stretch(*this);
    if (!stretch)
        return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(stretch->length());
    AnalysisMix mix{stretch->scope, stretch->start, stretch->end, std::vector<float>(n),
                    std::vector<float>(n)};
    const std::vector<const Track*> in_mix = plain_mix_tracks(tracks, stretch->scope);
    // Scratch is only read from the second track on, so one track or none needs no scratch
    // allocation.
    if (in_mix.size() > 1) {
        std::vector<float> scratch_left(n), scratch_right(n);
        render_plain_mix(in_mix, stretch->start, mix.left, mix.right, scratch_left, scratch_right);
    } else {
        render_plain_mix(in_mix, stretch->start, mix.left, mix.right, {}, {});
    }
    return mix;
}

}  // namespace quillet::core
