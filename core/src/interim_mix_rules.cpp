/*
 * Turns a frame-sorted list of automation points into gain: the first point's value before it, the
 * last point's value from it on, and linear in dB between points. apply_volume_automation walks
 * one block with a single shared index. It scales the flat head and tail with one factor each and
 * computes a factor per frame only on the ramps between points.
 */
#include "interim_mix_rules.hpp"

#include <algorithm>

namespace quillet::core::interim {
namespace {

float interpolate(const AutomationPoint& prev, const AutomationPoint& next, std::uint64_t frame) {
    // Between upper_bound neighbours prev.frame <= frame < next.frame, so the width is already at
    // least 1; the floor of 1 keeps the division defined regardless. Example: {100, -6 dB} to
    // {200, 0 dB} at frame 150 gives t = 0.5 and -3 dB.
    const std::uint64_t span = std::max<std::uint64_t>(next.frame - prev.frame, 1);
    const double t = static_cast<double>(frame - prev.frame) / static_cast<double>(span);
    return prev.gain_db + (next.gain_db - prev.gain_db) * static_cast<float>(t);
}

}  // namespace

float automation_gain_db_at(std::span<const AutomationPoint> points, std::uint64_t frame) noexcept {
    if (frame < points.front().frame)
        return points.front().gain_db;
    if (frame >= points.back().frame)
        return points.back().gain_db;
    // With front.frame <= frame < back.frame, the first point past frame is neither the first
    // point nor end, so next - 1 is valid.
    const auto next =
        std::upper_bound(points.begin(), points.end(), frame,
                         [](std::uint64_t f, const AutomationPoint& p) { return f < p.frame; });
    return interpolate(*(next - 1), *next, frame);
}

void apply_volume_automation(std::span<const AutomationPoint> points, std::uint64_t first_frame,
                             std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    std::size_t i = 0;
    auto scale = [&](std::size_t until, float factor) {
        for (; i < until; ++i) {
            left[i] *= factor;
            right[i] *= factor;
        }
    };
    // Frames before the first point and from the last point on have one factor
    // each; only the frames between points need a factor of their own.
    const std::uint64_t first = points.front().frame;
    const std::uint64_t last = points.back().frame;
    if (first_frame < first) {
        const std::uint64_t before = first - first_frame;
        scale(static_cast<std::size_t>(std::min<std::uint64_t>(before, n)),
              automation_factor(points.front().gain_db));
    }
    if (i < n && first_frame + i < last) {
        auto next =
            std::upper_bound(points.begin(), points.end(), first_frame + i,
                             [](std::uint64_t f, const AutomationPoint& p) { return f < p.frame; });
        for (; i < n && first_frame + i < last; ++i) {
            const std::uint64_t f = first_frame + i;
            // Stops before running off the end: f < last, and the last point's frame is last.
            while (next->frame <= f)
                ++next;
            const AutomationPoint& prev = *(next - 1);
            // Equal neighbours make a flat stretch: no per-frame power needed.
            const float factor = prev.gain_db == next->gain_db
                                     ? automation_factor(prev.gain_db)
                                     : automation_factor(interpolate(prev, *next, f));
            left[i] *= factor;
            right[i] *= factor;
        }
    }
    // Every frame not yet scaled lies at or after the last point.
    if (i < n)
        scale(n, automation_factor(points.back().gain_db));
}

}  // namespace quillet::core::interim
