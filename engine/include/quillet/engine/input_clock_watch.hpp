// The clock of a take's input, read from the moment its stream opens until the
// readings settle (settled_dating in take_placement.hpp), on an ordinary
// thread "quillet-rec-clk" of the take's own. The take is then placed from
// how its input ran at its start: a loss of frames later in the take, or a
// long take's clock drifting from the steady clock, cannot move it.
//
// Each reading asks the sound server (the stream's `clock`), so the thread
// waits on the server between short sleeps of a few milliseconds, jittered so
// that the readings fall at every point of the device's blocks. It stops by
// itself once the readings settle, or gives up after kMostReadings running
// readings or kLongestWatch. A break of the input (its device suspended)
// before they settle moves the frames after it later than those before, so
// then no dating is given.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine {

inline constexpr char kInputClockThreadName[] = "quillet-rec-clk";

class InputClockWatch {
  public:
    static constexpr std::size_t kMostReadings = 1200;
    static constexpr std::chrono::seconds kLongestWatch{20};

    // Starts reading `stream` (its frames at `rate`); the stream must outlive
    // the watch. `breaks`, when given, counts the input's breaks (it outlives
    // the watch too). The error is the system's text when the thread cannot
    // start.
    static tl::expected<std::unique_ptr<InputClockWatch>, std::string> start(
        AudioStream& stream, std::uint32_t rate,
        const std::atomic<std::uint64_t>* breaks = nullptr);
    // Stops the thread and waits for it (one reading at most).
    ~InputClockWatch();
    InputClockWatch(const InputClockWatch&) = delete;
    InputClockWatch& operator=(const InputClockWatch&) = delete;

    // The settled dating of the stream's frame 0 (steady clock, nanoseconds).
    // While the readings have not settled, reading goes on for up to `grace`
    // (the caller waits). None when they did not settle; the thread has ended
    // either way.
    std::optional<std::int64_t> settled(std::chrono::milliseconds grace);
    // The stream's frames up to the last reading the settled dating rests on
    // (0 while it has none): a loss of frames before it may have moved the
    // dating.
    std::uint64_t settled_through_frame() const;
    // The input broke before the readings settled.
    bool broken() const;

    struct State;

  private:
    explicit InputClockWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quillet::engine
