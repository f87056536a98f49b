#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "quillet/engine/output_dating.hpp"
#include "quillet/engine/take_placement.hpp"

using namespace quillet::engine;

namespace {
constexpr std::int64_t kMillisecond = 1'000'000;
}  // namespace

// When the play's first frame (the anchor: the stream's frame 48000, handed
// at 10.9 s) was heard, from the reports of the stream's clock in the order
// they come. Only measurements of the run of the clock the anchor was heard
// in, and near it, date it: the earliest of them. A break is placed by the
// frame it came at (an underrun reported after the anchor was handed may
// still have come before it was heard); a suspension, or an underrun the
// server does not place, counts as before unless the device was seen past
// the anchor. A measurement dated across a step of the wall clock (in the
// future, or long before it reached us) is dropped.
TEST(OutputDating, AnchorDatedByNearMeasurementsOfItsRun) {
    constexpr std::uint32_t kRate = 48000;
    constexpr std::uint64_t kAnchor = 48000;
    constexpr std::int64_t kAnchorAt = 10'900 * kMillisecond;
    // Frame 0 by the clock before any break; a gap of 70 ms after one.
    constexpr std::int64_t kTruth = 10'000 * kMillisecond;
    constexpr std::int64_t kAfterGap = kTruth + 70 * kMillisecond;
    struct Event {
        enum Kind { Measure, Anchor, Underrun, Suspend } kind;
        // Measure: when frame 0 played by it, and when it was reported.
        std::int64_t dating = 0;
        std::int64_t at = 0;
        // Measure: the device takes this frame next. Underrun: the frame it
        // came at, none when not known.
        std::optional<std::uint64_t> frame = 0;
        // Measure: how long before it was reported the server took it (< 0:
        // after).
        std::int64_t lag = 2 * kMillisecond;
        bool running = true;
    };
    using E = Event;
    const auto measure = [](std::int64_t dating, std::int64_t at, std::uint64_t frame = 0,
                            std::int64_t lag = 2 * kMillisecond, bool running = true) {
        return Event{E::Measure, dating, at, frame, lag, running};
    };
    const Event anchor{E::Anchor, 0, kAnchorAt};
    const auto underrun = [](std::optional<std::uint64_t> frame) {
        return Event{E::Underrun, 0, 0, frame};
    };
    const Event suspend{E::Suspend};
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::optional<std::int64_t> dating;  // of frame 0; none: the anchor is not dated
    };
    const Case cases[] = {
        {"measured before the anchor", {measure(kTruth, 10'800 * kMillisecond), anchor}, kTruth},
        {"the earliest, before and after",
         {measure(kTruth + 3 * kMillisecond, 10'800 * kMillisecond), anchor,
          measure(kTruth, 11'000 * kMillisecond),
          measure(kTruth + 5 * kMillisecond, 11'100 * kMillisecond)},
         kTruth},
        {"nothing measured", {anchor}, std::nullopt},
        {"a clock not yet running",
         {measure(kTruth, 10'800 * kMillisecond, 0, 2 * kMillisecond, false), anchor},
         std::nullopt},
        {"only late readings",
         {anchor, measure(kTruth, 13'000 * kMillisecond),
          measure(kTruth - 4 * kMillisecond, 40'000 * kMillisecond)},
         std::nullopt},
        {"a late reading below the near ones",
         {anchor, measure(kTruth, 11'000 * kMillisecond),
          measure(kTruth - 4 * kMillisecond, 40'000 * kMillisecond)},
         kTruth},
        {"readings long before the anchor",
         {measure(kTruth, 5'000 * kMillisecond),
          measure(kTruth - 4 * kMillisecond, 8'800 * kMillisecond), anchor},
         std::nullopt},
        {"the wall clock stepped forward while one was on its way",
         {measure(kTruth, 10'800 * kMillisecond), anchor,
          measure(kTruth - 500 * kMillisecond, 11'000 * kMillisecond, 0, 502 * kMillisecond)},
         kTruth},
        {"the wall clock stepped back while one was on its way",
         {measure(kTruth, 10'800 * kMillisecond), anchor,
          measure(kTruth - 5 * kMillisecond, 11'000 * kMillisecond, 0, -498 * kMillisecond)},
         kTruth},
        {"only stepped readings",
         {measure(kTruth - 500 * kMillisecond, 10'800 * kMillisecond, 0, 502 * kMillisecond),
          anchor},
         std::nullopt},
        {"an underrun before the anchor, measured after it",
         {measure(kTruth, 10'500 * kMillisecond), underrun(30000), anchor,
          measure(kAfterGap, 11'000 * kMillisecond)},
         kAfterGap},
        {"an underrun at the anchor, reported after it was handed",
         {measure(kTruth, 10'800 * kMillisecond), anchor, underrun(kAnchor)},
         std::nullopt},
        {"an underrun at the anchor, reported after it was handed, measured after it",
         {measure(kTruth, 10'800 * kMillisecond), anchor, underrun(kAnchor),
          measure(kAfterGap, 11'200 * kMillisecond)},
         kAfterGap},
        {"an underrun after the anchor",
         {measure(kTruth, 10'800 * kMillisecond), anchor, underrun(kAnchor + 480),
          measure(kAfterGap - 80 * kMillisecond, 11'200 * kMillisecond)},
         kTruth},
        {"an underrun the server does not place, the anchor not yet passed",
         {measure(kTruth, 10'800 * kMillisecond, kAnchor - 4800), anchor, underrun(std::nullopt)},
         std::nullopt},
        {"an underrun the server does not place, after the anchor was passed",
         {measure(kTruth, 10'800 * kMillisecond), anchor,
          measure(kTruth, 11'100 * kMillisecond, kAnchor + 480), underrun(std::nullopt),
          measure(kAfterGap - 80 * kMillisecond, 11'200 * kMillisecond)},
         kTruth},
        {"suspended before the anchor was passed, measured after",
         {measure(kTruth, 10'800 * kMillisecond), anchor, suspend,
          measure(kAfterGap, 11'500 * kMillisecond)},
         kAfterGap},
        {"suspended after the anchor was passed",
         {measure(kTruth, 10'800 * kMillisecond), anchor,
          measure(kTruth, 11'100 * kMillisecond, kAnchor + 480), suspend,
          measure(kAfterGap - 80 * kMillisecond, 11'500 * kMillisecond)},
         kTruth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputDating dating(kRate);
        for (const Event& e : c.events) {
            switch (e.kind) {
                case E::Measure: {
                    const std::uint64_t frames = *e.frame;
                    dating.measured(StreamClock{frames, e.dating + frames_to_ns(frames, kRate),
                                                e.running, e.at - e.lag},
                                    e.at);
                    break;
                }
                case E::Anchor:
                    dating.anchor(kAnchor, e.at);
                    break;
                case E::Underrun:
                    dating.underrun(e.frame);
                    break;
                case E::Suspend:
                    dating.suspended();
                    break;
            }
        }
        const std::optional<std::int64_t> heard = dating.heard_ns();
        if (!c.dating) {
            EXPECT_FALSE(heard) << *heard;
            continue;
        }
        ASSERT_TRUE(heard);
        EXPECT_EQ(*heard, *c.dating + frames_to_ns(kAnchor, kRate));
    }
}
