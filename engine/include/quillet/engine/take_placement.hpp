// Where a take recorded over the playback belongs on the timeline: at the frame
// of the playback that was being heard when its first frame was captured. The
// output and input streams run on clocks of their own; the delays their
// devices report tie both to the steady clock: when a given frame of the
// output is heard, when a given frame of the input was captured.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "quillet/engine/audio_device.hpp"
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

// When frame 0 of a stream running at `rate` was played or captured, by one
// reading of its clock.
std::int64_t frame_zero_dating(const StreamClock& clock, std::uint32_t rate) noexcept;

// Readings of an input's clock taken one after another from the start of a
// take, as datings of its frame 0, group by group of this many.
inline constexpr std::size_t kDatingGroup = 12;
// How far apart the lower edges of consecutive groups may lie once the input
// runs at its pace.
inline constexpr std::int64_t kSettledSpreadNs = 2'000'000;

// The dating of an input's frame 0 from its readings at the start of a take
// (`datings`, in the order taken). One reading is never earlier than the
// truth, but may be later by up to a block of the device's (the server dates
// what it has queued, and captured audio arrives in blocks), so readings
// spread over a block above the truth and the lowest of many is the truth.
// Readings taken before the device ran at its pace disagree with those after,
// and a loss of frames moves every later dating later; so the datings are
// taken in groups of kDatingGroup, and the first three consecutive groups
// whose lowest datings agree within kSettledSpreadNs date the input: the
// lowest of them. None while no three groups agree.
std::optional<std::int64_t> settled_dating(std::span<const std::int64_t> datings);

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
