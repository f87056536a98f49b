// Audio a take's input lost before it reached us. The sound server keeps a
// record stream's audio for a client that comes late (2 s), and past that
// drops what the device captures without telling the client: the frames
// never arrive, and the take closes up over the hole. Its clock tells: after
// a loss, the frames the stream captured lag the device's time by the audio
// lost, so every reading dates the stream's frame 0 later by as much.
//
// `InputLossWatch` reads the clock of a take's input all through the take on
// an ordinary thread "quillet-rec-gap", in groups of kDatingGroup readings
// with a rest between groups; `InputLossTally` turns the groups into holes.
#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine {

inline constexpr char kInputLossThreadName[] = "quillet-rec-gap";

// What a take's input lost: the audio missing in all, and where the first
// hole lies in the take (its audio before the hole).
struct InputLoss {
    std::int64_t lost_ns = 0;
    std::int64_t first_hole_at_ns = 0;
    // Holes less than kOneHoleWithin apart count as one.
    std::size_t holes = 0;
};

// The groups of an input's readings, in the order taken, each as the lowest
// dating of frame 0 among its readings (one reading is never earlier than the
// truth, but may be later by up to a device block) and the audio the stream
// had captured at its first reading. A level is taken once kAgreeingGroups
// consecutive groups agree within kTolerance; a group within kTolerance of
// the level moves it (a long take's clock drifts from the steady clock
// slowly), and a new level needs kAgreeingGroups agreeing groups again, so a
// stray group moves nothing. A new level later than the old one is a hole of
// the difference, at the audio captured at the first group of the new level.
// A lost frame can never make later datings earlier again, so a new level
// earlier than the old one takes back as much of the holes counted so far,
// the latest first (the server's latency figures stepped up and back down:
// no loss); without holes to take back it only replaces the level.
class InputLossTally {
  public:
    static constexpr std::size_t kAgreeingGroups = 3;
    static constexpr std::int64_t kTolerance = 10'000'000;
    static constexpr std::int64_t kOneHoleWithin = 1'000'000'000;

    void add_group(std::int64_t lowest_dating_ns, std::int64_t captured_ns);
    // None while no hole was found.
    std::optional<InputLoss> loss() const;

  private:
    struct Group {
        std::int64_t dating = 0;
        std::int64_t captured = 0;
    };
    struct Hole {
        std::int64_t at = 0;
        std::int64_t lost = 0;
    };
    void take_back(std::int64_t drop);

    std::optional<std::int64_t> level_;
    // Consecutive groups off the level (before the first level: all of them).
    std::vector<Group> off_;
    std::vector<Hole> holes_;
};

class InputLossWatch {
  public:
    // The rest between two groups of readings.
    static constexpr std::chrono::milliseconds kRest{250};

    // Starts reading `stream` (its frames at `rate`); the stream must outlive
    // the watch. The error is the system's text when the thread cannot start.
    static tl::expected<std::unique_ptr<InputLossWatch>, std::string> start(AudioStream& stream,
                                                                            std::uint32_t rate);
    // Stops the thread and waits for it (one group of readings at most).
    ~InputLossWatch();
    InputLossWatch(const InputLossWatch&) = delete;
    InputLossWatch& operator=(const InputLossWatch&) = delete;

    // What was found so far.
    std::optional<InputLoss> loss() const;
    // Stops the thread, then what was found.
    std::optional<InputLoss> finish();

    struct State;

  private:
    explicit InputLossWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quillet::engine
