// SIGINT and SIGTERM while the window runs. The first asks the loop to end,
// whatever disposition the program inherited; a second one, or an end that
// does not come within the grace time, ends the process at once; once the
// watch is gone the default action is back. Each case runs in a child process
// of its own: signal dispositions belong to the whole process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "quit_signals.hpp"

using namespace std::chrono_literals;
using quillet::gui::QuitSignals;

namespace {

enum class Inherited { Default, Ignored };
enum class Then {
    // The loop ends when asked: the watch is dropped, the child exits with 0.
    EndsInOrder,
    // The end hangs, and a second signal comes.
    SecondSignal,
    // The end hangs, and nothing else comes.
    Hangs,
    // No signal while watched; one after the watch is gone.
    SignalAfterTheWatch,
};

struct Case {
    const char* what;
    int signal;
    Inherited inherited;
    Then then;
    // What ends the child: its exit code, or a signal.
    int exit_code;
    int killed_by;
};

[[noreturn]] void run_child(const Case& c) {
    if (c.inherited == Inherited::Ignored)
        ::signal(c.signal, SIG_IGN);
    std::atomic<bool> asked{false};
    auto watch = QuitSignals::install([&] { asked.store(true); }, 200ms);
    if (!watch)
        std::_Exit(90);
    if (c.then == Then::SignalAfterTheWatch) {
        if ((*watch)->received())
            std::_Exit(91);
        watch->reset();
        ::kill(::getpid(), c.signal);
        std::this_thread::sleep_for(60s);
        std::_Exit(92);
    }
    ::kill(::getpid(), c.signal);
    // Waits for the watcher to ask (bounded far above any scheduling delay).
    for (int i = 0; i < 60000 && !asked.load(); ++i)
        std::this_thread::sleep_for(1ms);
    if (!asked.load() || !(*watch)->received())
        std::_Exit(93);
    switch (c.then) {
        case Then::EndsInOrder:
            watch->reset();
            std::_Exit(0);
        case Then::SecondSignal:
            ::kill(::getpid(), c.signal);
            break;
        case Then::Hangs:
        case Then::SignalAfterTheWatch:
            break;
    }
    std::this_thread::sleep_for(60s);
    std::_Exit(94);
}

}  // namespace

TEST(QuitSignals, TheFirstAsksTheSecondOrAHangEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case cases[] = {
        {"SIGTERM", SIGTERM, Inherited::Default, Then::EndsInOrder, 0, 0},
        {"SIGINT", SIGINT, Inherited::Default, Then::EndsInOrder, 0, 0},
        {"SIGINT inherited ignored", SIGINT, Inherited::Ignored, Then::EndsInOrder, 0, 0},
        {"SIGTERM inherited ignored", SIGTERM, Inherited::Ignored, Then::EndsInOrder, 0, 0},
        {"a second SIGTERM", SIGTERM, Inherited::Default, Then::SecondSignal, 128 + SIGTERM, 0},
        {"a second SIGINT", SIGINT, Inherited::Default, Then::SecondSignal, 128 + SIGINT, 0},
        {"an end that hangs", SIGTERM, Inherited::Default, Then::Hangs, 128 + SIGTERM, 0},
        {"SIGTERM after the watch", SIGTERM, Inherited::Default, Then::SignalAfterTheWatch, 0,
         SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.killed_by != 0) {
            EXPECT_EXIT(run_child(c), ::testing::KilledBySignal(c.killed_by), "");
        } else {
            EXPECT_EXIT(run_child(c), ::testing::ExitedWithCode(c.exit_code), "");
        }
    }
}
