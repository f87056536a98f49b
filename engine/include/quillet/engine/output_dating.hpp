// When the first frame of a take's play was heard, by the sound server's
// measurements of the output's clock. Each measurement dates the stream's
// frame 0, and so every frame after it, as long as the frames reach the
// device in step with its clock: a break (the server's buffer ran dry, the
// device was suspended) plays every frame after it later than a measurement
// before it says. So the play's first frame (the anchor) is dated by the
// measurements of the run of the clock it was heard in, the earliest of them
// (a measurement is never stamped before it was taken), and only by those
// taken near it, since a device's clock drifts from the steady clock.
//
// A break is placed before or after the anchor by where in the stream it
// came, not by when it was reported: the server reports an underrun after the
// frames around it were handed, and the block that carries the anchor may be
// handed before the underrun that delays it is known.
//
// Real-time: one per output stream, used on the stream's thread only (the
// render callback and the stream's reports). It never locks, allocates or
// waits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine {

class OutputDating {
  public:
    // Measurements further than this from the anchor (steady clock, either
    // way) do not date it.
    static constexpr std::int64_t kNearNs = 2'000'000'000;
    // A measurement that reached us longer than this after the server took
    // it, or that it took in the future, was dated across a step of the wall
    // clock, or read too late to tell which run of the clock it belongs to.
    static constexpr std::int64_t kLateReadingNs = 100'000'000;

    explicit OutputDating(std::uint32_t rate) noexcept;

    // The stream's frame `index` (counted like `StreamClock::frames`) is the
    // play's first frame, handed at `now_ns`. Forgets any earlier anchor.
    void anchor(std::uint64_t index, std::int64_t now_ns) noexcept;
    // A measurement of the clock, reported at `now_ns`.
    void measured(const StreamClock& clock, std::int64_t now_ns) noexcept;
    // The server's buffer ran dry when the device was to take frame
    // `at_frame` next (none: the server did not say). At or before the
    // anchor, the anchor was heard after the gap; without a place, it was
    // unless a measurement showed the device past the anchor before.
    void underrun(std::optional<std::uint64_t> at_frame) noexcept;
    // The device was suspended: before the anchor was heard unless a
    // measurement showed the device past it.
    void suspended() noexcept;

    // When the anchor was heard (steady clock); none while no measurement
    // near it dates it.
    std::optional<std::int64_t> heard_ns() const noexcept;
    bool anchored() const noexcept { return anchored_; }

  private:
    struct Reading {
        std::int64_t dating = 0;  // of frame 0
        std::int64_t at_ns = 0;   // reported
    };
    // The latest measurements since the last break, for an anchor to come.
    static constexpr std::size_t kKept = 64;

    void broke(std::optional<bool> before_anchor) noexcept;
    void date_anchor(std::int64_t dating) noexcept;

    std::uint32_t rate_;
    std::array<Reading, kKept> recent_{};
    std::size_t recent_count_ = 0;  // of this run, of which the last kKept are kept

    bool anchored_ = false;
    std::uint64_t anchor_index_ = 0;
    std::int64_t anchor_ns_ = 0;
    // The clock broke after the anchor was heard: later measurements do not
    // date it.
    bool anchor_run_over_ = false;
    // A measurement of the anchor's run had the device past the anchor.
    bool past_anchor_ = false;
    std::optional<std::int64_t> heard_ns_;
};

}  // namespace quillet::engine
