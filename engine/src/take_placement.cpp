/*
 * Places a recorded take on the timeline from two clock anchors, and provides the helpers around
 * that: when a stream's frame zero happened, a settled dating picked from grouped measurements,
 * whether anything is audible from a frame, and a steady-clock reading in nanoseconds.
 */
#include "quillet/engine/take_placement.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "mixer_state.hpp"

namespace quillet::engine {

TakePlacement place_take(ClockAnchor heard, std::uint32_t timeline_rate, ClockAnchor captured,
                         std::uint32_t capture_rate, std::uint32_t take_rate) {
    // When the take's first frame was captured, and what was heard then.
    const std::int64_t first_captured_ns =
        captured.time_ns - frames_to_ns(captured.frame, capture_rate);
    // Example at 48000 Hz: heard frame 48000 at 10.0 s and capture anchor frame 4800 at 10.2 s put
    // the first captured frame at 10.1 s, so timeline is 48000 + 0.1 * 48000 = 52800.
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

std::int64_t frame_zero_dating(const StreamClock& clock, std::uint32_t rate) noexcept {
    return clock.time_ns - frames_to_ns(clock.frames, rate);
}

std::optional<std::int64_t> settled_dating(std::span<const std::int64_t> datings) {
    constexpr std::size_t kAgreeing = 3;
    // Trailing datings that do not fill a whole group are ignored, and each group's earliest
    // dating becomes its edge.
    const std::size_t groups = datings.size() / kDatingGroup;
    std::vector<std::int64_t> edges;
    edges.reserve(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        const auto group = datings.subspan(g * kDatingGroup, kDatingGroup);
        edges.push_back(*std::min_element(group.begin(), group.end()));
    }
    // Returns the lowest edge of the first three consecutive edges that lie within
    // kSettledSpreadNs of each other; fewer than three groups give none.
    for (std::size_t g = 0; g + kAgreeing <= edges.size(); ++g) {
        const auto [low, high] =
            std::minmax_element(edges.begin() + static_cast<std::ptrdiff_t>(g),
                                edges.begin() + static_cast<std::ptrdiff_t>(g + kAgreeing));
        if (*high - *low <= kSettledSpreadNs)
            return *low;
    }
    return std::nullopt;
}

bool heard_from(const MixSnapshot& snapshot, std::uint64_t frame) {
    bool any_solo = false;
    for (const core::Track& track : snapshot.tracks)
        any_solo = any_solo || track.solo;
    // With an active loop region, a clip counts no matter where it ends.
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
