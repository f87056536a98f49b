// A stand-in for the shared clip renderer until it lands, with its contract,
// kept in its own namespace so the two never meet.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "quillet/core/clip.hpp"

namespace quillet::core::interim {

inline void render_clips(const std::vector<Clip>& clips, std::uint64_t start, std::span<float> left,
                         std::span<float> right) noexcept {
    // Only the shorter buffer's length is cleared and rendered; clips add into the zeroed output,
    // so overlapping clips mix by summing.
    const std::size_t n = std::min(left.size(), right.size());
    std::fill(left.begin(), left.begin() + n, 0.0f);
    std::fill(right.begin(), right.begin() + n, 0.0f);
    const std::uint64_t stop = base::sat_add(start, n);
    for (const Clip& c : clips) {
        if (c.muted || !c.asset)
            continue;
        const std::uint64_t ce = c.end();
        // Skips clips wholly outside [start, stop). Example: start 1000 and 512 frames give stop
        // 1512; a clip at 1200 ending at 2000 yields g 1200, span 312, i0 0 and out0 200.
        if (start >= ce || c.timeline_start >= stop)
            continue;
        const std::uint64_t g = std::max(start, c.timeline_start);
        const std::uint64_t span = std::min(stop, ce) - g;
        const std::uint64_t i0 = g - c.timeline_start;
        const std::uint64_t h0 = base::sat_add(i0, c.source_offset);
        const std::uint64_t frames = c.asset->frames();
        // Frames past the end of the asset are never read, so a clip longer than its remaining
        // source renders nothing for the rest.
        const std::uint64_t avail = h0 < frames ? frames - h0 : 0;
        const std::uint64_t m = std::min(span, avail);
        if (m == 0)
            continue;
        // Decibels to linear amplitude, 10^(dB/20): -6 dB gives about 0.501; -120 dB and below is
        // treated as silence.
        const float gain = c.gain_db <= -120.0f ? 0.0f : std::pow(10.0f, c.gain_db * 0.05f);
        const std::uint16_t ch = c.asset->channels();
        if (ch == 0)
            continue;
        const float* src = c.asset->samples().data() + h0 * ch;
        const std::size_t out0 = static_cast<std::size_t>(g - start);
        // Worked out once per clip, so the per-frame curve math below runs only when this test
        // says a fade may touch the window.
        const bool fading = (c.fade_in_frames > 0 && i0 < c.fade_in_frames) ||
                            (c.fade_out_frames > 0 && c.length - c.fade_out_frames < i0 + m &&
                             c.length >= c.fade_out_frames) ||
                            (c.fade_out_frames > c.length);
        for (std::uint64_t k = 0; k < m; ++k) {
            float f = gain;
            if (fading) {
                const std::uint64_t i = i0 + k;
                if (c.fade_in_frames > 0 && i < c.fade_in_frames) {
                    const float r = std::min(
                        static_cast<float>(i) * (1.0f / static_cast<float>(c.fade_in_frames)),
                        1.0f);
                    // Raised-cosine curve from 0 to 1: with a 4-frame fade-in, frame 2 gives r 0.5
                    // and a factor of 0.5.
                    f *= 0.5f - 0.5f * std::cos(r * std::numbers::pi_v<float>);
                }
                if (c.fade_out_frames > 0) {
                    // The fade-out is measured by the frames left before the clip's length, so its
                    // factor falls toward 0 at the clip's end.
                    const std::uint64_t rem = i > c.length ? 0 : c.length - i;
                    if (rem < c.fade_out_frames) {
                        const float r = std::min(
                            static_cast<float>(rem) / static_cast<float>(c.fade_out_frames), 1.0f);
                        f *= 0.5f - 0.5f * std::cos(r * std::numbers::pi_v<float>);
                    }
                }
            }
            const float l = src[k * ch];
            // Samples are interleaved; a mono asset feeds its one channel to both sides, and any
            // channel past the second is ignored.
            const float r = ch >= 2 ? src[k * ch + 1] : l;
            left[out0 + k] += f * l;
            right[out0 + k] += f * r;
        }
    }
}

}  // namespace quillet::core::interim
