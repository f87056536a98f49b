#include "quillet/engine/take_placement.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "mixer_state.hpp"

namespace quillet::engine {

TakePlacement place_take(ClockAnchor heard, std::uint32_t timeline_rate, ClockAnchor captured,
                         std::uint32_t capture_rate, std::uint32_t take_rate) {
    // When the take's first frame was captured, and what was heard then.
    const std::int64_t first_captured_ns =
        captured.time_ns - frames_to_ns(captured.frame, capture_rate);
    const double seconds_after_heard = static_cast<double>(first_captured_ns - heard.time_ns) / 1e9;
    const double timeline =
        static_cast<double>(heard.frame) + seconds_after_heard * static_cast<double>(timeline_rate);
    TakePlacement placement;
    if (timeline >= 0.0) {
        placement.start_frame = static_cast<std::uint64_t>(std::llround(timeline));
    } else {
        const double skipped = -timeline * static_cast<double>(take_rate) /
                               static_cast<double>(timeline_rate == 0 ? 1 : timeline_rate);
        placement.source_offset = static_cast<std::uint64_t>(std::llround(skipped));
    }
    return placement;
}

std::int64_t earliest_dating(std::vector<std::int64_t>& datings) {
    std::sort(datings.begin(), datings.end());
    const std::size_t n = datings.size();
    // The 5th and 95th percentiles span 90 % of the spread; its edge lies 5 %
    // of it below the lower one.
    const std::int64_t low = datings[n * 5 / 100];
    const std::int64_t high = datings[std::min(n - 1, n * 95 / 100)];
    return low - (high - low) / 18;
}

bool heard_from(const MixSnapshot& snapshot, std::uint64_t frame) {
    bool any_solo = false;
    for (const core::Track& track : snapshot.tracks)
        any_solo = any_solo || track.solo;
    const bool loops = loop_region_of(snapshot).active;
    for (const core::Track& track : snapshot.tracks) {
        if (track.muted || (any_solo && !track.solo))
            continue;
        for (const core::Clip& clip : track.clips) {
            if (!clip.muted && clip.length != 0 && (loops || clip.end() > frame))
                return true;
        }
    }
    return false;
}

std::int64_t steady_now_ns() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace quillet::engine
