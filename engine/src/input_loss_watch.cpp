#include "quillet/engine/input_loss_watch.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "quillet/base/thread_name.hpp"
#include "quillet/engine/take_placement.hpp"

namespace quillet::engine {

void InputLossTally::add_group(std::int64_t lowest_dating_ns, std::int64_t captured_ns) {
    if (level_ && std::abs(lowest_dating_ns - *level_) <= kTolerance) {
        level_ = lowest_dating_ns;
        off_.clear();
        return;
    }
    off_.push_back({lowest_dating_ns, captured_ns});
    if (off_.size() < kAgreeingGroups)
        return;
    const auto last = off_.end() - static_cast<std::ptrdiff_t>(kAgreeingGroups);
    const auto [low, high] = std::minmax_element(
        last, off_.end(), [](const Group& a, const Group& b) { return a.dating < b.dating; });
    if (high->dating - low->dating > kTolerance) {
        // Still unsettled: only the first group off the level is kept besides
        // the ones that may yet agree, as the earliest sign of a hole.
        if (off_.size() > kAgreeingGroups)
            off_.erase(off_.begin() + 1);
        return;
    }
    const std::int64_t level = low->dating;
    if (level_ && level > *level_) {
        // The hole lies before the first group that left the level.
        const Hole hole{off_.front().captured, level - *level_};
        if (!holes_.empty() && hole.at - holes_.back().at < kOneHoleWithin)
            holes_.back().lost += hole.lost;
        else
            holes_.push_back(hole);
    } else if (level_ && level < *level_) {
        take_back(*level_ - level);
    }
    level_ = level;
    off_.clear();
}

void InputLossTally::take_back(std::int64_t drop) {
    // A loss only ever dates the stream's frames later: a level that comes back
    // down shows that as much of the latest holes was none (the server's
    // latency figures stepped, not the audio). What is left of a hole within
    // the tolerance could never have been told as one.
    while (drop > 0 && !holes_.empty()) {
        Hole& hole = holes_.back();
        const std::int64_t taken = std::min(drop, hole.lost);
        hole.lost -= taken;
        drop -= taken;
        if (hole.lost > kTolerance)
            break;
        holes_.pop_back();
    }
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
}  // namespace

struct InputLossWatch::State {
    AudioStream* stream = nullptr;
    std::uint32_t rate = 48000;
    // Guards `stop` and `tally`.
    mutable std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    InputLossTally tally;
    std::thread thread;

    void run();
    // Waits `pause` or until stopped; whether stopped.
    bool rest(std::chrono::microseconds pause) {
        std::unique_lock guard(lock);
        return wake.wait_for(guard, pause, [&] { return stop; });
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
    for (;;) {
        std::int64_t lowest = 0;
        std::int64_t captured = 0;
        std::size_t readings = 0;
        for (std::size_t tried = 0; readings < kDatingGroup && tried < kMostTries; ++tried) {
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
            }
            if (rest(std::chrono::microseconds(pause_us(jitter))))
                return;
        }
        if (readings == kDatingGroup) {
            std::lock_guard guard(lock);
            tally.add_group(lowest, captured);
        }
        if (rest(kRest))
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
    state_->end();
    return loss();
}

}  // namespace quillet::engine
