#include "quillet/base/log.hpp"

#include <fmt/chrono.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "quillet/base/thread_name.hpp"

namespace quillet::base {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

struct LoggerState {
    std::shared_mutex filter_lock;
    LogFilter filter = *LogFilter::parse(kDefaultLogFilter);
};

LoggerState& state() {
    static LoggerState s;
    return s;
}

// Standard error as the lines' way out. Its lock guards only the queue and is
// never held while writing: standard error may be a pipe nobody reads (a
// terminal closed under `| tee`, a full pipe), and a thread that must end the
// program (the signal watcher) may log just then.
struct Output {
    std::mutex lock;
    // Told whenever a write ends or a line is queued.
    std::condition_variable changed;
    // Lines that found standard error full, in order, for the writer thread.
    std::string queued;
    // Bytes the writer thread took from the queue and has not written yet.
    std::size_t in_hand = 0;
    // A thread is writing: lines logged meanwhile queue behind its own.
    bool writing = false;
    bool writer_started = false;
    // Lines dropped, the queue being full, since the writer last took it.
    std::size_t dropped = 0;
};

// Never destroyed: the writer thread may still wait on standard error when
// the program ends.
Output& output() {
    static Output* out = new Output;
    return *out;
}

// More than the program logs in minutes; beyond it lines are dropped and counted.
constexpr std::size_t kQueueLimit = std::size_t{1} << 20;

enum class Sent { All, Full, Broken };

// Writes as much of `text` as standard error takes now without waiting.
// Each write to a pipe or terminal is at most PIPE_BUF bytes after poll has
// found room, which a pipe then takes whole; a socket is sent to without
// waiting. A reader that has gone (poll reports an error) breaks the write
// before any byte is sent, so the logger itself raises no SIGPIPE.
Sent write_now(std::string_view& text) {
    struct stat info {};
    const bool socket = ::fstat(STDERR_FILENO, &info) == 0 && S_ISSOCK(info.st_mode);
    while (!text.empty()) {
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return Sent::Broken;
        if (polled == 0)
            return Sent::Full;
        const ssize_t n =
            socket
                ? ::send(STDERR_FILENO, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                : ::write(STDERR_FILENO, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Sent::Full;
        if (n <= 0)
            return Sent::Broken;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return Sent::All;
}

// Called with the lock held.
void queue_line(Output& out, std::string_view line) {
    if (out.in_hand + out.queued.size() + line.size() > kQueueLimit) {
        ++out.dropped;
        return;
    }
    out.queued += line;
}

// What a write left: the rest goes before the lines queued while it wrote.
// Called with the lock held.
void after_write(Output& out, Sent sent, std::string_view rest) {
    out.writing = false;
    out.in_hand = 0;
    if (sent == Sent::Full)
        out.queued.insert(0, rest);
    out.changed.notify_all();
}

// Writes the queue as standard error takes it, waiting for room.
void write_queued(Output& out) {
    set_current_thread_name("quillet-log");
    std::unique_lock lock(out.lock);
    for (;;) {
        out.changed.wait(lock, [&] { return !out.queued.empty() && !out.writing; });
        out.writing = true;
        std::string text = std::move(out.queued);
        out.queued.clear();
        // Lines are dropped only once the queue is full, so after all it holds.
        if (out.dropped > 0) {
            text +=
                fmt::format("({} log lines dropped: standard error was not read)\n", out.dropped);
            out.dropped = 0;
        }
        out.in_hand = text.size();
        lock.unlock();
        std::string_view rest = text;
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
        const Sent sent = write_now(rest);
        lock.lock();
        after_write(out, sent, rest);
    }
}

// Called with the lock held.
void start_writer(Output& out) {
    if (out.writer_started)
        return;
    out.writer_started = true;
    std::thread([&out] { write_queued(out); }).detach();
}

}  // namespace

std::optional<LogLevel> parse_log_level(std::string_view text) {
    const std::string t = lower(trim(text));
    if (t == "off")
        return LogLevel::Off;
    if (t == "error")
        return LogLevel::Error;
    if (t == "warn" || t == "warning")
        return LogLevel::Warn;
    if (t == "info")
        return LogLevel::Info;
    if (t == "debug")
        return LogLevel::Debug;
    if (t == "trace")
        return LogLevel::Trace;
    return std::nullopt;
}

std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Off:
            return "OFF";
        case LogLevel::Error:
            return "ERROR";
        case LogLevel::Warn:
            return "WARN";
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Trace:
            return "TRACE";
    }
    return "?";
}

std::optional<LogFilter> LogFilter::parse(std::string_view text) {
    LogFilter filter;
    bool any = false;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view part = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (part.empty())
            continue;
        const auto eq = part.find('=');
        if (eq == std::string_view::npos) {
            // A bare word is a level when it names one, otherwise a target at trace.
            if (auto level = parse_log_level(part)) {
                filter.default_level_ = *level;
            } else {
                const std::string_view target = trim(part);
                if (target.find_first_of(" \t") != std::string_view::npos)
                    return std::nullopt;
                filter.directives_.push_back({std::string(target), LogLevel::Trace});
            }
        } else {
            const std::string_view target = trim(part.substr(0, eq));
            const auto level = parse_log_level(part.substr(eq + 1));
            if (target.empty() || !level)
                return std::nullopt;
            filter.directives_.push_back({std::string(target), *level});
        }
        any = true;
    }
    if (!any)
        return std::nullopt;
    // Longest target first, so the first prefix match is the most specific one.
    std::stable_sort(
        filter.directives_.begin(), filter.directives_.end(),
        [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
    return filter;
}

bool LogFilter::enabled(LogLevel level, std::string_view target) const {
    if (level == LogLevel::Off)
        return false;
    for (const auto& d : directives_) {
        if (target.substr(0, d.target.size()) == d.target)
            return level <= d.level;
    }
    return level <= default_level_;
}

void set_log_filter(LogFilter filter) {
    std::unique_lock lock(state().filter_lock);
    state().filter = std::move(filter);
}

void install_logger(std::string_view fallback_filter) {
    std::optional<LogFilter> filter;
    if (const char* env = std::getenv("QUILLET_LOG"); env != nullptr) {
        filter = LogFilter::parse(env);
    }
    if (!filter)
        filter = LogFilter::parse(fallback_filter);
    if (!filter)
        filter = LogFilter::parse(kDefaultLogFilter);
    set_log_filter(std::move(*filter));
}

bool log_enabled(LogLevel level, std::string_view target) {
    std::shared_lock lock(state().filter_lock);
    return state().filter.enabled(level, target);
}

void log_write(LogLevel level, std::string_view target, std::string_view message) {
    const auto now = std::chrono::system_clock::now();
    const std::string line = fmt::format("{:%Y-%m-%dT%H:%M:%S} {:>5} {}: {}\n",
                                         fmt::gmtime(std::chrono::system_clock::to_time_t(now)),
                                         log_level_name(level), target, message);
    Output& out = output();
    std::unique_lock lock(out.lock);
    if (out.writing || !out.queued.empty()) {
        queue_line(out, line);
        start_writer(out);
        return;
    }
    out.writing = true;
    lock.unlock();
    std::string_view rest = line;
    const Sent sent = write_now(rest);
    lock.lock();
    after_write(out, sent, rest);
    if (!out.queued.empty())
        start_writer(out);
}

bool log_flush(std::chrono::milliseconds limit) {
    Output& out = output();
    std::unique_lock lock(out.lock);
    return out.changed.wait_for(lock, limit, [&] { return out.queued.empty() && !out.writing; });
}

}  // namespace quillet::base
