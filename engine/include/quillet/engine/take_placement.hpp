// Where a take recorded over the playback belongs on the timeline: at the frame
// of the playback that was being heard when its first frame was captured. The
// output and input streams run on clocks of their own; the delays their
// devices report tie both to the steady clock: when a given frame of the
// output is heard, when a given frame of the input was captured.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/engine/mix_snapshot.hpp"

namespace quillet::engine {

// A frame and the steady-clock time (nanoseconds) it was heard or captured.
struct ClockAnchor {
    std::uint64_t frame = 0;
    std::int64_t time_ns = 0;
};

struct TakePlacement {
    // Timeline frame of the clip's start.
    std::uint64_t start_frame = 0;
    // Frames of the take before the timeline's start, skipped by the clip.
    std::uint64_t source_offset = 0;
};

// `heard`: timeline frame `heard.frame` was heard at `heard.time_ns`, and the
// playback went on from there at `timeline_rate` timeline frames a second.
// `captured`: frame `captured.frame` of the take, counted at the device's
// `capture_rate`, was captured at `captured.time_ns`. The take is stored at
// `take_rate`. A take whose first frame lies before the timeline's start
// starts there with the frames before it skipped.
TakePlacement place_take(ClockAnchor heard, std::uint32_t timeline_rate, ClockAnchor captured,
                         std::uint32_t capture_rate, std::uint32_t take_rate);

// The true dating among several readings of a clock that each date the same
// frame: a reading is never earlier than the truth by more than the server's
// own error, and later by however long the answer took or, for a capture
// that arrives in blocks, by how long after a block's arrival it was taken;
// so the readings spread evenly over about a block above the truth. The lower
// edge of that spread, with the few lowest and highest readings (strays)
// left out of its measure. `datings` is reordered; it must not be empty.
std::int64_t earliest_dating(std::vector<std::int64_t>& datings);

// Whether playing `snapshot` from `frame` on is heard at all: an audible clip
// (its track neither muted nor left out by a solo, the clip not muted) ends
// after `frame`, or the loop brings one round. Otherwise a take recorded from
// there has nothing to follow and stays at the playhead.
bool heard_from(const MixSnapshot& snapshot, std::uint64_t frame);

// The steady clock's time now, in nanoseconds: the clock the anchors are
// dated on.
std::int64_t steady_now_ns() noexcept;

// `frames` at `rate` as nanoseconds.
constexpr std::int64_t frames_to_ns(std::uint64_t frames, std::uint32_t rate) noexcept {
    return rate == 0 ? 0
                     : static_cast<std::int64_t>(frames / rate * 1'000'000'000ull +
                                                 frames % rate * 1'000'000'000ull / rate);
}

}  // namespace quillet::engine
