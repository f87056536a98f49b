// The readings of a take's input clock: when they date the take, and what
// they tell of audio the input lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillet/engine/input_clock_watch.hpp"
#include "quillet/engine/input_loss_watch.hpp"
#include "quillet/engine/take_placement.hpp"

using namespace std::chrono_literals;
using namespace quillet::engine;

namespace {

constexpr std::int64_t kMs = 1'000'000;

// An input at 48 kHz whose frame 0 was captured at `truth` (steady clock):
// reading n finds 480 n frames captured, dated up to a 10 ms block late. From
// reading `break_at` on, the device has been suspended `gap`: the input's
// breaks count one more, and every reading dates frame 0 later by the gap.
class ScriptedInput final : public AudioStream {
  public:
    ScriptedInput(std::int64_t truth, std::optional<std::size_t> break_at, std::int64_t gap)
        : truth_(truth), break_at_(break_at), gap_(gap) {}
    const AudioDeviceInfo& device() const override { return info_; }
    std::uint32_t sample_rate() const override { return 48000; }
    std::uint16_t channels() const override { return 2; }
    DeviceResult<StreamClock> clock() override {
        const std::size_t n = readings_++;
        const bool after_break = break_at_ && n >= *break_at_;
        if (break_at_ && n == *break_at_)
            breaks.fetch_add(1);
        StreamClock c;
        c.frames = 480 * n;
        c.time_ns = truth_ + frames_to_ns(c.frames, 48000) +
                    static_cast<std::int64_t>((n * 7) % 12) * 10 * kMs / 12 +
                    (after_break ? gap_ : 0);
        return c;
    }
    std::atomic<std::uint64_t> breaks{0};

  private:
    AudioDeviceInfo info_;
    std::int64_t truth_;
    std::optional<std::size_t> break_at_;
    std::int64_t gap_;
    std::size_t readings_ = 0;
};

}  // namespace

// The input's readings date the take once three groups of them agree. A break
// of the input (its device suspended for 0.4 s) before then leaves the take
// undated: the groups after the break agree among themselves, a dating 0.4 s
// late. One without a break dates it, and says how far its readings went.
TEST(InputClockWatch, ALossBeforeTheReadingsSettleLeavesTheTakeUndated) {
    constexpr std::int64_t kTruth = 7'000 * kMs;
    {
        SCOPED_TRACE("no break");
        ScriptedInput input(kTruth, std::nullopt, 0);
        auto watch = InputClockWatch::start(input, 48000, &input.breaks);
        ASSERT_TRUE(watch) << watch.error();
        EXPECT_EQ((*watch)->settled(5s), kTruth);
        EXPECT_FALSE((*watch)->broken());
        // The third group's last reading.
        EXPECT_EQ((*watch)->settled_through_frame(), 480u * (3 * kDatingGroup - 1));
    }
    {
        SCOPED_TRACE("a break in the second group");
        ScriptedInput input(kTruth, kDatingGroup + kDatingGroup / 2, 400 * kMs);
        auto watch = InputClockWatch::start(input, 48000, &input.breaks);
        ASSERT_TRUE(watch) << watch.error();
        EXPECT_EQ((*watch)->settled(5s), std::nullopt);
        EXPECT_TRUE((*watch)->broken());
    }
}

// Groups of an input's readings (each its lowest dating of frame 0 and the
// audio captured at its first reading) and the holes they tell of, in the
// middle of a take or at its end (`at_the_end`: what is still pending is
// judged).
TEST(InputLossTally, HolesFromGroupsOfReadings) {
    constexpr std::int64_t kTruth = 9'000 * kMs;
    constexpr std::int64_t kStep = 300 * kMs;  // audio between two groups
    // Runs of groups, each by how late it dates frame 0 (ms); one group
    // every kStep of audio from 0 on.
    auto groups = [](std::initializer_list<std::vector<std::int64_t>> runs) {
        std::vector<std::int64_t> all;
        for (const auto& run : runs)
            all.insert(all.end(), run.begin(), run.end());
        return all;
    };
    auto repeat = [](std::int64_t late_ms, std::size_t n) {
        return std::vector<std::int64_t>(n, late_ms);
    };
    std::vector<std::int64_t> drifting;  // 50 ms over 100 groups
    for (int g = 0; g < 100; ++g)
        drifting.push_back(g / 2);
    struct Case {
        const char* name;
        std::vector<std::int64_t> late_ms;
        std::optional<InputLoss> expected;
        bool at_the_end = false;
    };
    const Case cases[] = {
        {"steady, within a block", groups({{0, 2, 1, 0, 3, 1, 0, 2}}), std::nullopt},
        {"one hole", groups({repeat(0, 4), repeat(350, 4)}), InputLoss{350 * kMs, 4 * kStep, 1}},
        {"one hole found by a group between", groups({repeat(0, 4), {200}, repeat(350, 4)}),
         InputLoss{350 * kMs, 4 * kStep, 1}},
        {"too few groups at the new level", groups({repeat(0, 4), repeat(350, 2)}), std::nullopt},
        {"a stray group", groups({repeat(0, 4), {300}, repeat(0, 4)}), std::nullopt},
        {"two stray groups", groups({repeat(0, 4), {300, 250}, repeat(0, 4)}), std::nullopt},
        {"a clock drifting slowly", drifting, std::nullopt},
        {"an earlier level", groups({repeat(0, 4), repeat(-50, 4)}), std::nullopt},
        {"off its pace before the first level", groups({{-40, -20, 30}, repeat(0, 6)}),
         std::nullopt},
        {"two holes within a second are one",
         groups({repeat(0, 4), repeat(100, 3), repeat(300, 4)}),
         InputLoss{300 * kMs, 4 * kStep, 1}},
        {"two holes apart", groups({repeat(0, 4), repeat(100, 5), repeat(300, 4)}),
         InputLoss{300 * kMs, 4 * kStep, 2}},
        {"a hole that holds", groups({repeat(0, 4), repeat(800, 8)}),
         InputLoss{800 * kMs, 4 * kStep, 1}},
        // The server's latency figures step up and back: no frame was lost.
        {"a step up and back down", groups({repeat(0, 4), repeat(15, 4), repeat(0, 4)}),
         std::nullopt},
        {"a step up and back down after a hole",
         groups({repeat(0, 4), repeat(800, 8), repeat(815, 4), repeat(800, 4)}),
         InputLoss{800 * kMs, 4 * kStep, 1}},
        // A step down that stays above where the level stood before the hole
        // is the server's figures: the hole is told whole, and a step back
        // up to where the hole left the level is no new one.
        {"a small step down after a hole", groups({repeat(0, 4), repeat(800, 4), repeat(780, 4)}),
         InputLoss{800 * kMs, 4 * kStep, 1}},
        {"a step down after a hole", groups({repeat(0, 4), repeat(800, 4), repeat(500, 4)}),
         InputLoss{800 * kMs, 4 * kStep, 1}},
        {"a step down after a hole and back up",
         groups({repeat(0, 4), repeat(800, 4), repeat(500, 4), repeat(800, 4)}),
         InputLoss{800 * kMs, 4 * kStep, 1}},
        {"a step down after a hole, then a hole",
         groups({repeat(0, 4), repeat(800, 4), repeat(500, 4), repeat(1100, 4)}),
         InputLoss{1100 * kMs, 4 * kStep, 2}},
        // Two agreeing groups before the first level serve as one.
        {"a hole before the first level", groups({repeat(0, 2), repeat(1425, 4)}),
         InputLoss{1425 * kMs, 2 * kStep, 1}},
        {"a hole before the first level found by a group between",
         groups({repeat(0, 2), {700}, repeat(1425, 3)}), InputLoss{1425 * kMs, 2 * kStep, 1}},
        {"a first level somewhat later than two groups before it",
         groups({{-40, -35}, repeat(0, 6)}), std::nullopt},
        // The end of the take judges groups still off the level.
        {"two groups at a new level at the end", groups({repeat(0, 4), repeat(1350, 2)}),
         InputLoss{1350 * kMs, 4 * kStep, 1}, true},
        {"one group off the level at the end", groups({repeat(0, 4), {1350}}), std::nullopt, true},
        {"two groups that disagree at the end", groups({repeat(0, 4), {300, 250}}), std::nullopt,
         true},
        {"a stray group, then two at a new level at the end",
         groups({repeat(0, 4), {300}, repeat(1350, 2)}), InputLoss{1350 * kMs, 4 * kStep, 1}, true},
        {"a hole before the first level at the end", groups({repeat(0, 2), repeat(1425, 2)}),
         InputLoss{1425 * kMs, 2 * kStep, 1}, true},
        {"a steady take at the end", groups({repeat(0, 8)}), std::nullopt, true},
        {"off its pace before the first level at the end", groups({{-40, -20, 30}, repeat(0, 6)}),
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputLossTally tally;
        for (std::size_t g = 0; g < c.late_ms.size(); ++g)
            tally.add_group(kTruth + c.late_ms[g] * kMs, static_cast<std::int64_t>(g) * kStep);
        if (c.at_the_end)
            tally.settle_pending();
        const std::optional<InputLoss> loss = tally.loss();
        ASSERT_EQ(loss.has_value(), c.expected.has_value());
        if (loss) {
            EXPECT_EQ(loss->lost_ns, c.expected->lost_ns);
            EXPECT_EQ(loss->first_hole_at_ns, c.expected->first_hole_at_ns);
            EXPECT_EQ(loss->holes, c.expected->holes);
        }
    }
}
