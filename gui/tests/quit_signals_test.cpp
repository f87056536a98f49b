// SIGINT, SIGTERM and SIGHUP while the window runs. The first asks the loop to
// end, whatever disposition the program inherited (save a SIGHUP ignored, as
// nohup leaves it); signals that come with it (a logout sends SIGTERM, SIGCONT
// and SIGHUP at once) are the same request; one that comes later, or an end
// that does not come within the grace time, ends the process at once; once
// the watch is gone the default action is back. Each case runs in a child
// process of its own: signal dispositions belong to the whole process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "quillet/base/log.hpp"
#include "quit_signals.hpp"

using namespace std::chrono_literals;
using quillet::gui::kQuitSignalsTogether;
using quillet::gui::QuitSignals;

namespace {

enum class Inherited { Default, Ignored };
enum class Then {
    // The loop ends when asked: the watch is dropped, the child exits with 0.
    EndsInOrder,
    // The end hangs, and `later` comes well after the first signals.
    Later,
    // The end hangs, and nothing else comes.
    Hangs,
    // No signal while watched; one after the watch is gone.
    SignalAfterTheWatch,
    // The signal (inherited ignored) asks nothing, watched or not.
    LeftAsInherited,
};

// Long enough never to run out in the cases where the grace is not in question.
constexpr std::chrono::milliseconds kNoHurry = 60s;

struct Case {
    const char* what;
    // Sent back to back; the first one's disposition is the inherited one.
    std::vector<int> signals;
    Inherited inherited;
    Then then;
    int later;
    std::chrono::milliseconds grace;
    // What ends the child: its exit code, or a signal.
    int exit_code;
    int killed_by;
};

void send_all(const std::vector<int>& signals) {
    // A signal a process sends itself is handled before kill() returns.
    for (int signal : signals)
        ::kill(::getpid(), signal);
}

[[noreturn]] void run_child(const Case& c) {
    if (c.inherited == Inherited::Ignored)
        ::signal(c.signals.front(), SIG_IGN);
    std::atomic<bool> asked{false};
    auto watch = QuitSignals::install([&] { asked.store(true); }, c.grace);
    if (!watch)
        std::_Exit(90);
    if (c.then == Then::SignalAfterTheWatch) {
        if ((*watch)->received())
            std::_Exit(91);
        watch->reset();
        send_all(c.signals);
        std::this_thread::sleep_for(60s);
        std::_Exit(92);
    }
    if (c.then == Then::LeftAsInherited) {
        send_all(c.signals);
        // The watcher reads what was sent before it is stopped.
        watch->reset();
        if (asked.load())
            std::_Exit(95);
        send_all(c.signals);
        std::_Exit(0);
    }
    send_all(c.signals);
    // Waits for the watcher to ask (bounded far above any scheduling delay).
    for (int i = 0; i < 60000 && !asked.load(); ++i)
        std::this_thread::sleep_for(1ms);
    if (!asked.load() || !(*watch)->received())
        std::_Exit(93);
    switch (c.then) {
        case Then::EndsInOrder:
            // The watcher takes the signals that came with the first before
            // it stops: had one of them ended the process, it would be gone.
            watch->reset();
            std::_Exit(0);
        case Then::Later:
            std::this_thread::sleep_for(kQuitSignalsTogether + 500ms);
            ::kill(::getpid(), c.later);
            break;
        case Then::Hangs:
        case Then::SignalAfterTheWatch:
        case Then::LeftAsInherited:
            break;
    }
    std::this_thread::sleep_for(60s);
    std::_Exit(94);
}

}  // namespace

TEST(QuitSignals, TheFirstAsksALaterOneOrAHangEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case cases[] = {
        {"SIGTERM", {SIGTERM}, Inherited::Default, Then::EndsInOrder, 0, kNoHurry, 0, 0},
        {"SIGINT", {SIGINT}, Inherited::Default, Then::EndsInOrder, 0, kNoHurry, 0, 0},
        {"SIGHUP", {SIGHUP}, Inherited::Default, Then::EndsInOrder, 0, kNoHurry, 0, 0},
        {"SIGINT inherited ignored",
         {SIGINT},
         Inherited::Ignored,
         Then::EndsInOrder,
         0,
         kNoHurry,
         0,
         0},
        {"SIGTERM inherited ignored",
         {SIGTERM},
         Inherited::Ignored,
         Then::EndsInOrder,
         0,
         kNoHurry,
         0,
         0},
        {"SIGHUP inherited ignored (nohup)",
         {SIGHUP},
         Inherited::Ignored,
         Then::LeftAsInherited,
         0,
         kNoHurry,
         0,
         0},
        {"a logout: SIGTERM, SIGCONT and SIGHUP at once",
         {SIGTERM, SIGCONT, SIGHUP},
         Inherited::Default,
         Then::EndsInOrder,
         0,
         kNoHurry,
         0,
         0},
        {"two SIGINTs at once",
         {SIGINT, SIGINT},
         Inherited::Default,
         Then::EndsInOrder,
         0,
         kNoHurry,
         0,
         0},
        {"SIGTERM well after SIGTERM",
         {SIGTERM},
         Inherited::Default,
         Then::Later,
         SIGTERM,
         kNoHurry,
         128 + SIGTERM,
         0},
        {"SIGINT well after a logout's signals",
         {SIGTERM, SIGCONT, SIGHUP},
         Inherited::Default,
         Then::Later,
         SIGINT,
         kNoHurry,
         128 + SIGINT,
         0},
        {"an end that hangs",
         {SIGTERM},
         Inherited::Default,
         Then::Hangs,
         0,
         200ms,
         128 + SIGTERM,
         0},
        {"SIGTERM after the watch",
         {SIGTERM},
         Inherited::Default,
         Then::SignalAfterTheWatch,
         0,
         kNoHurry,
         0,
         SIGTERM},
        {"SIGHUP after the watch",
         {SIGHUP},
         Inherited::Default,
         Then::SignalAfterTheWatch,
         0,
         kNoHurry,
         0,
         SIGHUP},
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

// An end cut short by the grace tells whether takes stay behind: they do
// unless the program had kept everything elsewhere first.
TEST(QuitSignals, AnEndCutShortSaysWhetherTakesStay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto hang = [](bool kept) {
        quillet::base::install_logger("warn");
        std::atomic<bool> asked{false};
        auto watch = QuitSignals::install([&] { asked.store(true); }, 200ms);
        if (!watch)
            std::_Exit(90);
        ::kill(::getpid(), SIGTERM);
        for (int i = 0; i < 60000 && !asked.load(); ++i)
            std::this_thread::sleep_for(1ms);
        if (kept)
            (*watch)->everything_kept();
        std::this_thread::sleep_for(60s);
        std::_Exit(94);
    };
    EXPECT_EXIT(hang(false), ::testing::ExitedWithCode(128 + SIGTERM),
                "the process ends now \\(the program did not end in time\\); takes stay for the "
                "next start");
    EXPECT_EXIT(hang(true), ::testing::ExitedWithCode(128 + SIGTERM),
                "the process ends now \\(the program did not end in time\\); every take was kept");
}
