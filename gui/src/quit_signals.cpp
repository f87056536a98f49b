#include "quit_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"

namespace quillet::gui {
namespace {

constexpr std::string_view kLog = "quillet_ui::window";

struct QuitSignal {
    int signal;
    // Taken even when inherited ignored (see the header for SIGHUP).
    bool over_ignored;
};
constexpr QuitSignal kSignals[] = {{SIGINT, true}, {SIGTERM, true}, {SIGHUP, false}};

// One signal as the handler saw it. Pipe writes of this size are atomic, so
// the watcher reads whole records. `signal` 0 is the destructor's stop.
struct Arrival {
    std::int64_t at_ns;
    std::int32_t signal;
    // Written out, so that no byte the handler sends is left unset.
    std::int32_t unused = 0;
};
constexpr int kStop = 0;

// CLOCK_MONOTONIC through clock_gettime, which a signal handler may call.
std::int64_t monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The write end of the watcher's pipe, for the handler (one watch at a time).
std::atomic<int> g_write_fd{-1};

extern "C" void on_quit_signal(int signal) {
    const int saved = errno;
    const int fd = g_write_fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const Arrival arrival{.at_ns = monotonic_ns(), .signal = signal};
        (void)!::write(fd, &arrival, sizeof arrival);
    }
    errno = saved;
}

}  // namespace

struct QuitSignals::State {
    int read_fd = -1;
    int write_fd = -1;
    std::function<void()> on_first;
    std::chrono::milliseconds grace{0};
    // The signals whose handlers were installed, to put back at the end.
    std::vector<int> taken;
    std::atomic<bool> received{false};
    std::atomic<bool> kept{false};
    std::thread watcher;

    // Waits for signals; ends the process when the first one's end does not
    // come, or when a signal comes after the first one's company.
    void watch() {
        base::set_current_thread_name("quillet-signals");
        const std::int64_t grace_ns = std::chrono::nanoseconds(grace).count();
        const std::int64_t together_ns = std::chrono::nanoseconds(kQuitSignalsTogether).count();
        Arrival first{.at_ns = 0, .signal = kStop};
        for (;;) {
            int timeout = -1;
            if (first.signal != kStop) {
                const std::int64_t left_ns = first.at_ns + grace_ns - monotonic_ns();
                if (left_ns <= 0)
                    end_now(first.signal, "the program did not end in time", kept.load());
                timeout = static_cast<int>((left_ns + 999'999) / 1'000'000);
            }
            pollfd ready{read_fd, POLLIN, 0};
            const int n = ::poll(&ready, 1, timeout);
            if (n < 0 && errno != EINTR)
                return;
            if (n <= 0)
                continue;
            Arrival arrival{};
            const ssize_t got = ::read(read_fd, &arrival, sizeof arrival);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got != static_cast<ssize_t>(sizeof arrival) || arrival.signal == kStop)
                return;
            if (first.signal == kStop) {
                first = arrival;
                received.store(true);
                base::log_info(kLog, "{} received: the program ends", signal_name(arrival.signal));
                on_first();
            } else if (arrival.at_ns - first.at_ns < together_ns) {
                base::log_info(kLog, "{} received with {}: the same request",
                               signal_name(arrival.signal), signal_name(first.signal));
            } else {
                end_now(arrival.signal, "a second signal", kept.load());
            }
        }
    }

    static std::string signal_name(int signal) {
        const char* abbrev = ::sigabbrev_np(signal);
        return abbrev != nullptr ? fmt::format("SIG{}", abbrev) : fmt::format("signal {}", signal);
    }

    [[noreturn]] static void end_now(int signal, std::string_view why, bool everything_kept) {
        if (everything_kept)
            base::log_warn(kLog, "{}: the process ends now ({}); every take was kept",
                           signal_name(signal), why);
        else
            base::log_warn(kLog, "{}: the process ends now ({}); takes stay for the next start",
                           signal_name(signal), why);
        // Bounded: a standard error nobody reads must not hold this end up.
        base::log_flush(std::chrono::milliseconds(250));
        ::_exit(128 + signal);
    }
};

tl::expected<std::unique_ptr<QuitSignals>, std::string> QuitSignals::install(
    std::function<void()> on_first, std::chrono::milliseconds grace) {
    auto state = std::make_unique<State>();
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return tl::unexpected(fmt::format("signal pipe: {}", std::strerror(errno)));
    state->read_fd = fds[0];
    state->write_fd = fds[1];
    // The handler never blocks: a full pipe already holds a signal to act on.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    state->on_first = std::move(on_first);
    state->grace = grace;
    state->watcher = std::thread([s = state.get()] { s->watch(); });
    g_write_fd.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const QuitSignal& quit : kSignals) {
        struct sigaction inherited {};
        ::sigaction(quit.signal, nullptr, &inherited);
        if (inherited.sa_handler == SIG_IGN && !quit.over_ignored) {
            base::log_info(kLog, "{} stays ignored, as the program was started",
                           State::signal_name(quit.signal));
            continue;
        }
        ::sigaction(quit.signal, &action, nullptr);
        state->taken.push_back(quit.signal);
    }
    return std::unique_ptr<QuitSignals>(new QuitSignals(std::move(state)));
}

QuitSignals::QuitSignals(std::unique_ptr<State> state) : state_(std::move(state)) {}

QuitSignals::~QuitSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : state_->taken)
        ::sigaction(signal, &action, nullptr);
    g_write_fd.store(-1);
    const Arrival stop{.at_ns = 0, .signal = kStop};
    while (::write(state_->write_fd, &stop, sizeof stop) < 0 && errno == EINTR) {
    }
    if (state_->watcher.joinable())
        state_->watcher.join();
    ::close(state_->read_fd);
    ::close(state_->write_fd);
}

bool QuitSignals::received() const {
    return state_->received.load();
}

void QuitSignals::everything_kept() {
    state_->kept.store(true);
}

}  // namespace quillet::gui
