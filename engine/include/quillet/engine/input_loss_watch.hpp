// Audio a take's input lost before it reached us. The sound server keeps a
// record stream's audio for a client that comes late (2 s), and past that
// drops what the device captures without telling the client: the frames
// never arrive, and the take closes up over the hole. Its clock tells: after
// a loss, the frames the stream captured lag the device's time by the audio
// lost, so every reading dates the stream's frame 0 later by as much.
//
// `InputLossWatch` reads the clock of a take's input all through the take on
// an ordinary thread "quillet-rec-gap", in groups of kDatingGroup readings
// with a rest between groups (none until the first level, so that the start
// of the take has one soon); `InputLossTally` turns the groups into holes.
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
//
// Until the first level settles, kProvisionalGroups consecutive agreeing
// groups serve as a provisional one, so that a loss at the very start of a
// take is a hole too; a group that agrees with it confirms it.
//
// A lost frame can never make later datings earlier again: a new level that
// returns to within kTolerance of where the level stood before the latest
// hole (or below) takes that hole back whole (the server's latency figures
// stepped up and back down: no loss). A step down that stays above it is the
// server's figures alone and takes nothing back, and a level that later comes
// back up to where the hole had left it is those figures returning: only what
// lies beyond that is a new hole.
class InputLossTally {
  public:
    static constexpr std::size_t kAgreeingGroups = 3;
    static constexpr std::size_t kProvisionalGroups = 2;
    static constexpr std::int64_t kTolerance = 10'000'000;
    // How much later than a provisional level a level must be to be a hole:
    // a stream's first groups may be off its pace by tens of milliseconds
    // while the device and the server's latency figures settle (a block or
    // two of a device's), and a provisional level may rest on them. The
    // losses told are those of a program held longer than the server keeps
    // its input, which are far longer; a smaller loss at the very start goes
    // untold rather than a stream's start told as a loss.
    static constexpr std::int64_t kProvisionalHole = 100'000'000;
    static constexpr std::int64_t kOneHoleWithin = 1'000'000'000;

    void add_group(std::int64_t lowest_dating_ns, std::int64_t captured_ns);
    // At the end of the take, when no later group can come: the last
    // kProvisionalGroups groups off the level, should they agree, are taken as
    // a new level (a hole they tell is told).
    void settle_pending();
    // A level (provisional or settled) to judge groups against.
    bool has_level() const { return level_.has_value(); }
    // Groups off the level wait for more to agree.
    bool pending() const { return level_ && !off_.empty(); }
    // One reading shows that no frame was lost since the level: it dates
    // frame 0 no later than the level (a loss would date it later).
    bool shows_no_loss(std::int64_t dating_ns) const {
        return level_ && dating_ns <= *level_ + kTolerance;
    }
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
        // The level before the hole.
        std::int64_t before = 0;
    };
    // The groups in [first, off_.end()) agree: their lowest is the new level.
    void take_level(std::vector<Group>::const_iterator first);
    void take_back(std::int64_t level);

    std::optional<std::int64_t> level_;
    bool provisional_ = false;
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

    // At most this long, the end of the take reads on until groups found off
    // the level settle.
    static constexpr std::chrono::milliseconds kFinishGrace{500};

    // What was found so far.
    std::optional<InputLoss> loss() const;
    // What the whole take lost; called while the stream still runs. Groups
    // off the level are read on, without rests, until they settle (for up to
    // kFinishGrace); so is the stream when a loss may have come since the
    // last group (one reading tells whether). Then the thread stops and what
    // is still pending is judged.
    std::optional<InputLoss> finish();

    struct State;

  private:
    explicit InputLossWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quillet::engine
