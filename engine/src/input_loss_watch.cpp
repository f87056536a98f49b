#include "quillet/engine/input_loss_watch.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "quillet/base/thread_name.hpp"
#include "quillet/engine/take_placement.hpp"

namespace quillet::engine {

void InputLossTally::add_group(std::int64_t lowest_dating_ns, std::int64_t captured_ns) {
    if (level_ && std::abs(lowest_dating_ns - *level_) <= kTolerance) {
        level_ = lowest_dating_ns;
        provisional_ = false;
        off_.clear();
        return;
    }
    off_.push_back({lowest_dating_ns, captured_ns});
    const auto agree = [&](std::size_t n) {
        if (off_.size() < n)
            return false;
        const auto [low, high] =
            std::minmax_element(off_.end() - static_cast<std::ptrdiff_t>(n), off_.end(),
                                [](const Group& a, const Group& b) { return a.dating < b.dating; });
        return high->dating - low->dating <= kTolerance;
    };
    if (agree(kAgreeingGroups)) {
        take_level(off_.end() - static_cast<std::ptrdiff_t>(kAgreeingGroups));
        return;
    }
    // Still unsettled: only the first group off the level is kept besides
    // the ones that may yet agree, as the earliest sign of a hole.
    if (off_.size() > kAgreeingGroups)
        off_.erase(off_.begin() + 1);
    if (!level_ && agree(kProvisionalGroups)) {
        take_level(off_.end() - static_cast<std::ptrdiff_t>(kProvisionalGroups));
        provisional_ = true;
    }
}

void InputLossTally::settle_pending() {
    if (!level_ || off_.size() < kProvisionalGroups)
        return;
    const auto last = off_.end() - static_cast<std::ptrdiff_t>(kProvisionalGroups);
    const auto [low, high] = std::minmax_element(
        last, off_.end(), [](const Group& a, const Group& b) { return a.dating < b.dating; });
    if (high->dating - low->dating <= kTolerance)
        take_level(last);
}

void InputLossTally::take_level(std::vector<Group>::const_iterator first) {
    const std::int64_t level =
        std::min_element(first, off_.cend(), [](const Group& a, const Group& b) {
            return a.dating < b.dating;
        })->dating;
    if (level_ && level > *level_) {
        // Back up to where the latest hole left the level is the server's
        // figures returning from a step down; beyond it, a hole.
        const std::int64_t from =
            holes_.empty() ? *level_ : std::max(*level_, holes_.back().before + holes_.back().lost);
        const std::int64_t least = provisional_ ? kProvisionalHole : kTolerance;
        if (level - from > least) {
            // The hole lies before the first group that left the level.
            const Hole hole{off_.front().captured, level - from, from};
            if (!holes_.empty() && hole.at - holes_.back().at < kOneHoleWithin)
                holes_.back().lost += hole.lost;
            else
                holes_.push_back(hole);
        }
    } else if (level_ && level < *level_) {
        take_back(level);
    }
    level_ = level;
    provisional_ = false;
    off_.clear();
}

void InputLossTally::take_back(std::int64_t level) {
    // A loss only ever dates the stream's frames later: a level back where it
    // stood before the latest hole shows that hole was none (the server's
    // latency figures stepped up and back down, not the audio).
    while (!holes_.empty() && level <= holes_.back().before + kTolerance)
        holes_.pop_back();
}

std::optional<InputLoss> InputLossTally::loss() const {
    if (holes_.empty())
        return std::nullopt;
    InputLoss loss;
    loss.first_hole_at_ns = holes_.front().at;
    loss.holes = holes_.size();
    for (const Hole& hole : holes_)
        loss.lost_ns += hole.lost;
    return loss;
}

namespace {
using Clock = std::chrono::steady_clock;
// Between two readings of a group, spread so that the group meets the
// device's blocks at every point (as the clock watch does).
constexpr int kShortestReadingPauseUs = 2000;
constexpr int kLongestReadingPauseUs = 6000;
// Readings tried for one group before it is given up (a stream that stopped
// running, a failing stream).
constexpr std::size_t kMostTries = 4 * kDatingGroup;
// Until the first level, groups follow one another without rests, from the
// stream's first audio on; a stream that never gets going is then read at the
// pace of the rests again after this long (as long as a take's clock watch
// reads at most).
constexpr std::chrono::seconds kLongestStart{20};
}  // namespace

struct InputLossWatch::State {
    AudioStream* stream = nullptr;
    std::uint32_t rate = 48000;
    // Guards `stop`, `finish_by` and `tally`.
    mutable std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    // Set when the take ends with a level to judge against: the thread reads
    // on until nothing is pending or this time has come.
    std::optional<Clock::time_point> finish_by;
    InputLossTally tally;
    std::thread thread;

    void run();
    // Whether the thread is to end now: stopped, or the take's end has nothing
    // left to wait for. `fresh` is the lowest dating among the readings begun
    // since the end was asked: a group begun before may straddle a loss and
    // agree with the level all the same, a reading begun after cannot miss
    // one that came before the end.
    bool done(std::optional<std::int64_t> fresh) const {
        if (stop)
            return true;
        if (!finish_by)
            return false;
        if (Clock::now() >= *finish_by)
            return true;
        return !tally.pending() && fresh && tally.shows_no_loss(*fresh);
    }
    // Waits `pause` (or, when `until_finish`, until the take ends) or until
    // the thread is to end; whether it is.
    bool rest(std::chrono::microseconds pause, std::optional<std::int64_t> fresh,
              bool until_finish = false) {
        std::unique_lock guard(lock);
        if (done(fresh))
            return true;
        wake.wait_for(guard, pause, [&] { return stop || (until_finish && finish_by); });
        return done(fresh);
    }
    void end() {
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

void InputLossWatch::State::run() {
    base::set_current_thread_name(kInputLossThreadName);
    std::minstd_rand jitter(static_cast<std::minstd_rand::result_type>(
        Clock::now().time_since_epoch().count() & 0x7fffffff));
    std::uniform_int_distribution<int> pause_us(kShortestReadingPauseUs, kLongestReadingPauseUs);
    const Clock::time_point started = Clock::now();
    std::optional<std::int64_t> fresh;
    for (;;) {
        std::int64_t lowest = 0;
        std::int64_t captured = 0;
        std::size_t readings = 0;
        for (std::size_t tried = 0; readings < kDatingGroup && tried < kMostTries; ++tried) {
            bool asked = false;
            {
                std::lock_guard guard(lock);
                asked = finish_by.has_value();
            }
            // Readings before the device passed audio say nothing of it; an
            // error (the stream failing) is the take's own to report.
            const auto reading = stream->clock();
            if (reading && reading->running) {
                const std::int64_t dating = frame_zero_dating(*reading, rate);
                if (readings == 0) {
                    lowest = dating;
                    captured = frames_to_ns(reading->frames, rate);
                }
                lowest = std::min(lowest, dating);
                ++readings;
                if (asked)
                    fresh = std::min(fresh.value_or(dating), dating);
            }
            if (rest(std::chrono::microseconds(pause_us(jitter)), fresh))
                return;
        }
        bool quick = false;
        {
            std::lock_guard guard(lock);
            if (readings == kDatingGroup)
                tally.add_group(lowest, captured);
            // Without a level a loss cannot be told, and at the take's end
            // the stop waits: no rest then.
            quick = finish_by || (!tally.has_level() && Clock::now() - started < kLongestStart);
        }
        if (quick ? rest(std::chrono::microseconds(pause_us(jitter)), fresh)
                  : rest(kRest, fresh, true))
            return;
    }
}

tl::expected<std::unique_ptr<InputLossWatch>, std::string> InputLossWatch::start(
    AudioStream& stream, std::uint32_t rate) {
    auto state = std::make_unique<State>();
    state->stream = &stream;
    state->rate = rate;
    try {
        state->thread = std::thread([s = state.get()] { s->run(); });
    } catch (const std::system_error& e) {
        return tl::unexpected(std::string(e.what()));
    }
    return std::unique_ptr<InputLossWatch>(new InputLossWatch(std::move(state)));
}

InputLossWatch::InputLossWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

InputLossWatch::~InputLossWatch() {
    state_->end();
}

std::optional<InputLoss> InputLossWatch::loss() const {
    std::lock_guard guard(state_->lock);
    return state_->tally.loss();
}

std::optional<InputLoss> InputLossWatch::finish() {
    {
        std::lock_guard guard(state_->lock);
        // Without a level there is nothing to judge readings against.
        if (state_->tally.has_level())
            state_->finish_by = Clock::now() + kFinishGrace;
        else
            state_->stop = true;
    }
    state_->wake.notify_all();
    if (state_->thread.joinable())
        state_->thread.join();
    std::lock_guard guard(state_->lock);
    state_->tally.settle_pending();
    return state_->tally.loss();
}

}  // namespace quillet::engine
