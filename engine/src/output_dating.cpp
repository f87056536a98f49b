// Real-time: runs on the output stream's thread. No lock, allocation or wait.
#include "quillet/engine/output_dating.hpp"

#include <algorithm>

#include "quillet/engine/take_placement.hpp"

namespace quillet::engine {

OutputDating::OutputDating(std::uint32_t rate) noexcept : rate_(std::max<std::uint32_t>(rate, 1)) {}

void OutputDating::anchor(std::uint64_t index, std::int64_t now_ns) noexcept {
    anchored_ = true;
    anchor_index_ = index;
    anchor_ns_ = now_ns;
    anchor_run_over_ = false;
    past_anchor_ = false;
    heard_ns_.reset();
    const std::size_t kept = std::min(recent_count_, kKept);
    for (std::size_t i = 0; i < kept; ++i) {
        const Reading& r = recent_[i];
        if (now_ns - r.at_ns <= kNearNs)
            date_anchor(r.dating);
    }
}

void OutputDating::measured(const StreamClock& clock, std::int64_t now_ns) noexcept {
    if (!clock.running || clock.measured_ns > now_ns || now_ns - clock.measured_ns > kLateReadingNs)
        return;
    const std::int64_t dating = frame_zero_dating(clock, rate_);
    recent_[recent_count_ % kKept] = {dating, now_ns};
    ++recent_count_;
    if (!anchored_ || anchor_run_over_)
        return;
    if (clock.frames > anchor_index_)
        past_anchor_ = true;
    if (now_ns - anchor_ns_ <= kNearNs && anchor_ns_ - now_ns <= kNearNs)
        date_anchor(dating);
}

void OutputDating::underrun(std::optional<std::uint64_t> at_frame) noexcept {
    broke(at_frame ? std::optional<bool>(*at_frame <= anchor_index_) : std::nullopt);
}

void OutputDating::suspended() noexcept {
    broke(std::nullopt);
}

std::optional<std::int64_t> OutputDating::heard_ns() const noexcept {
    return anchored_ ? heard_ns_ : std::nullopt;
}

// A break of the clock: the measurements so far date nothing after it.
// `before_anchor`: whether the anchor was heard after it; none when that is
// not known, in which case it was unless the device was seen past the anchor.
void OutputDating::broke(std::optional<bool> before_anchor) noexcept {
    recent_count_ = 0;
    if (!anchored_ || anchor_run_over_)
        return;
    if (before_anchor.value_or(!past_anchor_)) {
        // The anchor is heard in the run that starts here.
        heard_ns_.reset();
        past_anchor_ = false;
    } else {
        anchor_run_over_ = true;
    }
}

void OutputDating::date_anchor(std::int64_t dating) noexcept {
    const std::int64_t heard = dating + frames_to_ns(anchor_index_, rate_);
    if (!heard_ns_ || heard < *heard_ns_)
        heard_ns_ = heard;
}

}  // namespace quillet::engine
