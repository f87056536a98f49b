// Scheduling of the audio threads: the ladder takes the first step the system
// allows and never fails, and a real thread gets what the kernel then reports.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "quillet/engine/realtime_priority.hpp"
#include "quillet/engine/stream_error_note.hpp"

using namespace quillet::engine;

TEST(AudioScheduling, LadderTable) {
    struct Case {
        bool fifo, kit, nice, kit_nice;
        SchedulingOutcome expected;
        int steps_tried;
    };
    const Case cases[] = {
        {true, true, true, true, {SchedulingKind::Realtime, 3}, 1},
        {false, true, true, true, {SchedulingKind::RealtimeKit, 3}, 2},
        {false, false, true, true, {SchedulingKind::RaisedNice, -11}, 3},
        {false, false, false, true, {SchedulingKind::RaisedNice, -11}, 4},
        {false, false, false, false, {SchedulingKind::Ordinary, 0}, 4},
    };
    for (const Case& c : cases) {
        int tried = 0;
        std::vector<int> levels;
        const auto step = [&](bool takes) {
            return [&, takes](pid_t tid, int level) {
                EXPECT_EQ(tid, 1234);
                ++tried;
                levels.push_back(level);
                return takes;
            };
        };
        const SchedulingSteps steps{step(c.fifo), step(c.kit), step(c.nice), step(c.kit_nice)};
        EXPECT_EQ(climb_scheduling_ladder(1234, 3, -11, steps), c.expected) << describe(c.expected);
        EXPECT_EQ(tried, c.steps_tried);
        const std::vector<int> asked = {3, 3, -11, -11};
        EXPECT_EQ(levels, std::vector<int>(asked.begin(), asked.begin() + c.steps_tried));
    }
}

// Whatever this machine allows, the thread ends up with what the outcome says,
// and children of a real-time thread start ordinary.
TEST(AudioScheduling, RaisesARealThread) {
    SchedulingOutcome outcome;
    int policy = -1;
    int priority = -1;
    int nice = 99;
    int child_policy = -1;
    std::thread audio([&] {
        outcome = raise_current_audio_thread(AudioThreadRole::Mixing);
        policy = sched_getscheduler(0);
        sched_param param{};
        sched_getparam(0, &param);
        priority = param.sched_priority;
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        std::thread child([&] { child_policy = sched_getscheduler(0); });
        child.join();
    });
    audio.join();
    EXPECT_EQ(audio_scheduling_obtained(), outcome);
    switch (outcome.kind) {
        case SchedulingKind::Realtime:
            EXPECT_EQ(policy, SCHED_FIFO | SCHED_RESET_ON_FORK);
            EXPECT_EQ(priority, kMixingPriority);
            EXPECT_EQ(child_policy, SCHED_OTHER);
            break;
        case SchedulingKind::RealtimeKit:
            EXPECT_TRUE((policy & ~SCHED_RESET_ON_FORK) == SCHED_RR ||
                        (policy & ~SCHED_RESET_ON_FORK) == SCHED_FIFO);
            break;
        case SchedulingKind::RaisedNice:
            EXPECT_EQ(nice, outcome.level);
            break;
        case SchedulingKind::Ordinary:
            EXPECT_EQ(policy, SCHED_OTHER);
            break;
    }
}

// An error's text crosses in a fixed buffer: cut at a character boundary, the
// first one kept until taken.
TEST(StreamErrorNoteTest, KeepsTheFirstTextCutWhole) {
    StreamErrorNote note;
    EXPECT_FALSE(note.take());
    EXPECT_TRUE(note.post("device gone"));
    EXPECT_FALSE(note.post("a later error"));
    EXPECT_EQ(note.take(), "device gone");
    EXPECT_FALSE(note.take());

    // A two-byte character straddling the capacity is left out whole.
    std::string text(StreamErrorNote::kCapacity - 1, 'a');
    text += "\xC3\xA9tail";
    EXPECT_TRUE(note.post(text));
    EXPECT_EQ(note.take(), std::string(StreamErrorNote::kCapacity - 1, 'a'));
}
