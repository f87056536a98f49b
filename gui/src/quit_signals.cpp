#include "quit_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"

namespace quillet::gui {
namespace {

constexpr std::string_view kLog = "quillet_ui::window";
constexpr int kSignals[] = {SIGINT, SIGTERM};
// The byte the destructor writes to stop the watcher; a signal writes its number.
constexpr char kStop = 0;

// The write end of the watcher's pipe, for the handler (one watch at a time).
std::atomic<int> g_write_fd{-1};

extern "C" void on_quit_signal(int signal) {
    const int saved = errno;
    const int fd = g_write_fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = static_cast<char>(signal);
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

struct QuitSignals::State {
    int read_fd = -1;
    int write_fd = -1;
    std::function<void()> on_first;
    std::chrono::milliseconds grace{0};
    std::atomic<bool> received{false};
    std::thread watcher;

    // Waits for signals; ends the process when the first one's end does not come.
    void watch() {
        base::set_current_thread_name("quillet-signals");
        using Clock = std::chrono::steady_clock;
        Clock::time_point deadline{};
        int first = 0;
        for (;;) {
            int timeout = -1;
            if (first != 0) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0)
                    end_now(first, "the program did not end in time");
                timeout = static_cast<int>(left.count());
            }
            pollfd ready{read_fd, POLLIN, 0};
            const int n = ::poll(&ready, 1, timeout);
            if (n < 0 && errno != EINTR)
                return;
            if (n <= 0)
                continue;
            char byte = 0;
            const ssize_t got = ::read(read_fd, &byte, 1);
            if (got <= 0) {
                if (got < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                return;
            }
            if (byte == kStop)
                return;
            if (first != 0)
                end_now(byte, "a second signal");
            first = byte;
            deadline = Clock::now() + grace;
            received.store(true);
            base::log_info(kLog, "{} received: the program ends", signal_name(byte));
            on_first();
        }
    }

    static std::string signal_name(int signal) {
        const char* abbrev = ::sigabbrev_np(signal);
        return abbrev != nullptr ? fmt::format("SIG{}", abbrev) : fmt::format("signal {}", signal);
    }

    [[noreturn]] static void end_now(int signal, std::string_view why) {
        base::log_warn(kLog, "{}: the process ends now ({}); takes stay for the next start",
                       signal_name(signal), why);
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
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    return std::unique_ptr<QuitSignals>(new QuitSignals(std::move(state)));
}

QuitSignals::QuitSignals(std::unique_ptr<State> state) : state_(std::move(state)) {}

QuitSignals::~QuitSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    g_write_fd.store(-1);
    const char stop = kStop;
    while (::write(state_->write_fd, &stop, 1) < 0 && errno == EINTR) {
    }
    if (state_->watcher.joinable())
        state_->watcher.join();
    ::close(state_->read_fd);
    ::close(state_->write_fd);
}

bool QuitSignals::received() const {
    return state_->received.load();
}

}  // namespace quillet::gui
