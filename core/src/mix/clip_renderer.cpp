// Runs on the mixer thread as well as on jobs: no allocation, no lock, no log.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillet/base/numeric.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/dsp/level.hpp"

namespace quillet::core {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// out_l[k] += gain * channel 0, out_r[k] += gain * channel 1 (or channel 0 again).
void add_constant(const float* src, std::size_t channels, std::size_t frames, float gain,
                  float* out_l, float* out_r) noexcept {
    if (channels == 1) {
#pragma omp simd
        for (std::size_t k = 0; k < frames; ++k) {
            const float s = gain * src[k];
            out_l[k] += s;
            out_r[k] += s;
        }
    } else if (channels == 2) {
#pragma omp simd
        for (std::size_t k = 0; k < frames; ++k) {
            out_l[k] += gain * src[2 * k];
            out_r[k] += gain * src[2 * k + 1];
        }
    } else {
        for (std::size_t k = 0; k < frames; ++k) {
            out_l[k] += gain * src[k * channels];
            out_r[k] += gain * src[k * channels + 1];
        }
    }
}

// The sample factor of clip-relative frame `i`: gain x fade-in x fade-out, with
// raised-cosine curves; the fade-in's first frame is silent, the fade-out's last
// frame is not.
float faded_gain(float gain, std::uint64_t i, std::uint64_t length, std::uint64_t fade_in_frames,
                 std::uint64_t fade_out_frames) noexcept {
    float f = gain;
    if (fade_in_frames > 0 && i < fade_in_frames) {
        const float ratio = static_cast<float>(i) * (1.0f / static_cast<float>(fade_in_frames));
        f *= 0.5f - 0.5f * std::cos(std::min(ratio, 1.0f) * kPi);
    }
    if (fade_out_frames > 0) {
        const std::uint64_t r = i > length ? 0 : length - i;
        if (r < fade_out_frames) {
            const float ratio = static_cast<float>(r) / static_cast<float>(fade_out_frames);
            f *= 0.5f - 0.5f * std::cos(std::min(ratio, 1.0f) * kPi);
        }
    }
    return f;
}

}  // namespace

void render_clips(const std::vector<Clip>& clips, std::uint64_t start, std::span<float> left,
                  std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    std::fill_n(left.data(), n, 0.0f);
    std::fill_n(right.data(), n, 0.0f);
    const std::uint64_t stop = base::sat_add(start, n);
    for (const Clip& clip : clips) {
        if (clip.muted || !clip.asset)
            continue;
        const std::uint64_t clip_end = clip.end();
        if (start >= clip_end || clip.timeline_start >= stop)
            continue;
        const std::uint64_t g = std::max(start, clip.timeline_start);
        const std::uint64_t span = std::min(stop, clip_end) - g;
        const std::uint64_t i0 = g - clip.timeline_start;
        // Offsets come from files: a sum that would wrap lies beyond any asset.
        const auto h0 = base::checked_add(i0, clip.source_offset);
        const Asset& asset = *clip.asset;
        const std::uint64_t frames = asset.frames();
        if (!h0 || *h0 >= frames)
            continue;
        const std::uint64_t m = std::min(span, frames - *h0);
        const std::size_t channels = asset.channels();
        if (m == 0 || channels == 0 || asset.samples().empty())
            continue;

        const float gain = dsp::db_to_gain(clip.gain_db);
        const float* src = asset.samples().data() + *h0 * channels;
        float* out_l = left.data() + (g - start);
        float* out_r = right.data() + (g - start);
        const auto count = static_cast<std::size_t>(m);

        // Frames inside a fade take the per-frame factor; the rest the constant
        // gain, which is the same value the per-frame product gives there.
        const std::uint64_t in_end = std::min(clip.fade_in_frames, i0 + m);
        const std::uint64_t head = in_end > i0 ? in_end - i0 : 0;
        // Fade-out frames are those with length - i < fade_out, i.e.
        // i > length - fade_out.
        std::uint64_t tail_start = count;
        if (clip.fade_out_frames > 0) {
            const std::uint64_t first_out =
                clip.fade_out_frames > clip.length ? 0 : clip.length - clip.fade_out_frames + 1;
            tail_start = first_out <= i0 ? 0 : std::min<std::uint64_t>(first_out - i0, count);
        }
        const std::size_t head_n = static_cast<std::size_t>(std::min<std::uint64_t>(head, count));
        const std::size_t body_end = static_cast<std::size_t>(
            std::max<std::uint64_t>(std::min<std::uint64_t>(tail_start, count), head_n));

        auto add_faded = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const float f = faded_gain(gain, i0 + k, clip.length, clip.fade_in_frames,
                                           clip.fade_out_frames);
                const float* s = src + k * channels;
                out_l[k] += f * s[0];
                out_r[k] += f * (channels >= 2 ? s[1] : s[0]);
            }
        };
        add_faded(0, head_n);
        if (body_end > head_n) {
            add_constant(src + head_n * channels, channels, body_end - head_n, gain, out_l + head_n,
                         out_r + head_n);
        }
        add_faded(body_end, count);
    }
}

}  // namespace quillet::core
