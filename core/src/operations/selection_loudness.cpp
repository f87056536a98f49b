// Loudness of a stretch as a listener hears the tracks' levels.
//
// The mix of the measured frames is needed whole (the gated measurement looks
// at all of it), but each track is rendered block by block into small scratch
// buffers and added in place, in parallel over blocks: every frame still sums
// the tracks in project order, so the mix is the same as a track-by-track pass.
#include <algorithm>
#include <new>

#include "assets/large_float_buffer.hpp"
#include "operations/operation_stretch.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/mix_rules.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {
namespace {

// At most this much of the stretch is measured.
constexpr std::uint64_t kMaxMeasuredSeconds = 600;
constexpr std::size_t kBlockFrames = std::size_t{1} << 16;

struct HeardTrack {
    const Track* track = nullptr;
    StereoGains gains;
};

// With any solo, exactly the soloed tracks (mute ignored); otherwise every
// unmuted one. Of these, only those in scope.
std::vector<HeardTrack> heard_tracks(const TrackList& tracks, TrackScope scope) {
    const bool any_solo =
        std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.solo; });
    std::vector<HeardTrack> out;
    for (const Track& t : tracks) {
        const bool sounds = any_solo ? t.solo : !t.muted;
        if (!sounds || (scope && t.id != *scope))
            continue;
        out.push_back({&t, track_gains(t.gain_db, t.pan)});
    }
    return out;
}

}  // namespace

std::optional<dsp::LoudnessReport> Project::measure_loudness() const {
    const auto stretch = operation_stretch(*this);
    if (!stretch)
        return std::nullopt;
    const std::uint64_t limit = kMaxMeasuredSeconds * sample_rate;
    const std::size_t n = static_cast<std::size_t>(std::min(stretch->length(), limit));
    if (n == 0)
        return std::nullopt;
    const std::vector<HeardTrack> heard = heard_tracks(tracks, stretch->scope);
    if (heard.empty())
        return dsp::analyze_loudness({}, {}, sample_rate);

    LargeFloatBuffer mix_left, mix_right;
    try {
        mix_left = LargeFloatBuffer(n);
        mix_right = LargeFloatBuffer(n);
    } catch (const std::bad_alloc&) {
        // No memory for the measurement: nothing to show rather than a crash.
        return std::nullopt;
    }
    const std::size_t blocks = (n + kBlockFrames - 1) / kBlockFrames;
    base::parallel_for_chunks(blocks, 1, [&](std::size_t b0, std::size_t b1) {
        thread_local std::vector<float> scratch;
        if (scratch.size() < 2 * kBlockFrames)
            scratch.assign(2 * kBlockFrames, 0.0f);
        for (std::size_t blk = b0; blk < b1; ++blk) {
            const std::size_t p0 = blk * kBlockFrames;
            const std::size_t count = std::min(kBlockFrames, n - p0);
            const std::uint64_t frame = stretch->start + p0;
            float* ml = mix_left.data() + p0;
            float* mr = mix_right.data() + p0;
            const std::span<float> sl = std::span(scratch).first(count);
            const std::span<float> sr = std::span(scratch).subspan(kBlockFrames, count);
            for (const HeardTrack& h : heard) {
                const Track& t = *h.track;
                render_clips(t.clips, frame, sl, sr);
                apply_volume_automation(t.volume_automation, frame, sl.data(), sr.data(), count);
                const float lg = h.gains.left;
                const float rg = h.gains.right;
#pragma omp simd
                for (std::size_t i = 0; i < count; ++i) {
                    ml[i] += sl[i] * lg;
                    mr[i] += sr[i] * rg;
                }
            }
        }
    });
    return dsp::analyze_loudness(mix_left.span(), mix_right.span(), sample_rate);
}

}  // namespace quillet::core
