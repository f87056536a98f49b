#include "quillet/engine/input_clock_watch.hpp"

#include <condition_variable>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "quillet/base/thread_name.hpp"
#include "quillet/engine/take_placement.hpp"

namespace quillet::engine {

namespace {
using Clock = std::chrono::steady_clock;
// Between two readings: long enough to leave the server alone, short enough
// that the readings settle within a few tenths of a second; spread so that
// they do not keep meeting the device's blocks at the same point.
constexpr int kShortestPauseUs = 2000;
constexpr int kLongestPauseUs = 6000;
}  // namespace

struct InputClockWatch::State {
    AudioStream* stream = nullptr;
    std::uint32_t rate = 48000;
    const std::atomic<std::uint64_t>* breaks = nullptr;
    std::uint64_t breaks_before = 0;
    // Guard `stop`, `deadline`, `result`, `settled_through` and `broken`.
    mutable std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::optional<Clock::time_point> deadline;
    std::optional<std::int64_t> result;
    std::uint64_t settled_through = 0;
    bool broken = false;
    std::thread thread;

    void run();
    bool should_end() {
        std::lock_guard guard(lock);
        return stop || (deadline && Clock::now() >= *deadline);
    }
};

void InputClockWatch::State::run() {
    base::set_current_thread_name(kInputClockThreadName);
    const Clock::time_point started = Clock::now();
    std::vector<std::int64_t> datings;
    datings.reserve(kMostReadings);
    std::minstd_rand jitter(static_cast<std::minstd_rand::result_type>(
        started.time_since_epoch().count() & 0x7fffffff));
    std::uniform_int_distribution<int> pause_us(kShortestPauseUs, kLongestPauseUs);
    while (!should_end() && datings.size() < kMostReadings &&
           Clock::now() - started < kLongestWatch) {
        // A reading while the device has not yet passed any audio says
        // nothing of when it did; an error (the stream failing) is the take's
        // own to report.
        const auto reading = stream->clock();
        // Readings from both sides of a break disagree by it, and which side
        // the take's first frames lie on cannot be told.
        if (breaks != nullptr && breaks->load(std::memory_order_acquire) != breaks_before) {
            std::lock_guard guard(lock);
            broken = true;
            return;
        }
        if (reading && reading->running) {
            datings.push_back(frame_zero_dating(*reading, rate));
            if (datings.size() % kDatingGroup == 0) {
                if (const auto settled = settled_dating(datings)) {
                    std::lock_guard guard(lock);
                    result = settled;
                    settled_through = reading->frames;
                    return;
                }
            }
        }
        std::unique_lock guard(lock);
        wake.wait_for(guard, std::chrono::microseconds(pause_us(jitter)), [&] { return stop; });
    }
}

tl::expected<std::unique_ptr<InputClockWatch>, std::string> InputClockWatch::start(
    AudioStream& stream, std::uint32_t rate, const std::atomic<std::uint64_t>* breaks) {
    auto state = std::make_unique<State>();
    state->stream = &stream;
    state->rate = rate;
    state->breaks = breaks;
    if (breaks != nullptr)
        state->breaks_before = breaks->load(std::memory_order_acquire);
    try {
        state->thread = std::thread([s = state.get()] { s->run(); });
    } catch (const std::system_error& e) {
        return tl::unexpected(std::string(e.what()));
    }
    return std::unique_ptr<InputClockWatch>(new InputClockWatch(std::move(state)));
}

InputClockWatch::InputClockWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

InputClockWatch::~InputClockWatch() {
    {
        std::lock_guard guard(state_->lock);
        state_->stop = true;
    }
    state_->wake.notify_all();
    if (state_->thread.joinable())
        state_->thread.join();
}

std::optional<std::int64_t> InputClockWatch::settled(std::chrono::milliseconds grace) {
    {
        std::lock_guard guard(state_->lock);
        if (state_->result)
            state_->stop = true;
        else
            state_->deadline = Clock::now() + grace;
    }
    state_->wake.notify_all();
    if (state_->thread.joinable())
        state_->thread.join();
    std::lock_guard guard(state_->lock);
    return state_->result;
}

std::uint64_t InputClockWatch::settled_through_frame() const {
    std::lock_guard guard(state_->lock);
    return state_->settled_through;
}

bool InputClockWatch::broken() const {
    std::lock_guard guard(state_->lock);
    return state_->broken;
}

}  // namespace quillet::engine
