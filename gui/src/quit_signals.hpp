// SIGINT, SIGTERM and SIGHUP, taken over while the window runs. The first one
// asks the event loop to end (`on_first`, called on the watcher thread); the
// program then keeps what must be kept (a running take) and ends in order.
// Nobody is there to answer a question (a logout, a shutdown, a terminal
// closed), so nothing may hold the end up: a signal after the first, or the
// end not reached within `grace`, ends the process at once with `_exit`, as a
// kill would, which leaves every take's sample file where it is for the next
// start; the log says so, unless the program had already kept everything
// elsewhere (`everything_kept`).
//
// Signals that arrive within `kQuitSignalsTogether` of the first are the same
// request, not a second one: the end of a session sends SIGTERM, SIGCONT and
// SIGHUP at once. Arrival is stamped in the handler, so a watcher that runs
// late does not make a later signal look simultaneous. SIGCONT keeps its
// default: it only continues a stopped process.
//
// Handlers are installed whatever the signals' inherited disposition: a program
// started in the background by a shell inherits SIGINT ignored, and a launcher
// may pass on SIGTERM ignored; a user's signal must still end it. SIGHUP
// inherited ignored is the one exception: that is how nohup asks a program to
// outlive its terminal, and a hang-up is no one's request to end it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace quillet::gui {

class QuitSignals {
  public:
    static tl::expected<std::unique_ptr<QuitSignals>, std::string> install(
        std::function<void()> on_first, std::chrono::milliseconds grace);
    // Restores the default handlers of the signals it took and stops the watcher.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // A signal arrived (the first one has been handed to `on_first`).
    bool received() const;
    // The program has kept everything elsewhere: an end cut short from now on
    // leaves nothing behind. Any thread.
    void everything_kept();

    struct State;

  private:
    explicit QuitSignals(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// How long the program has for its end after the first signal.
inline constexpr std::chrono::milliseconds kQuitSignalGrace{8000};

// Signals this close after the first one are part of the same request. A
// logout's signals come within milliseconds of each other; whoever sends a
// second signal to cut the end short has waited for the first one longer.
inline constexpr std::chrono::milliseconds kQuitSignalsTogether{1000};

}  // namespace quillet::gui
