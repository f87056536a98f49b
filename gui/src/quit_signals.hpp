// SIGINT and SIGTERM, taken over while the window runs. The first one asks the
// event loop to end (`on_first`, called on the watcher thread); the program
// then keeps what must be kept (a running take) and ends in order. Nobody is
// there to answer a question (a logout, a shutdown), so nothing may hold the
// end up: a second signal, or the end not reached within `grace`, ends the
// process at once with `_exit`, as a kill would, which leaves every take's
// sample file where it is for the next start.
//
// Handlers are installed whatever the signals' inherited disposition: a program
// started in the background by a shell inherits SIGINT ignored, and a launcher
// may pass on SIGTERM ignored; a user's signal must still end it.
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
    // Restores the default handlers and stops the watcher.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // A signal arrived (the first one has been handed to `on_first`).
    bool received() const;

    struct State;

  private:
    explicit QuitSignals(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// How long the program has for its end after the first signal.
inline constexpr std::chrono::milliseconds kQuitSignalGrace{8000};

}  // namespace quillet::gui
