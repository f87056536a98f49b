/*
 * Identifies a process by its pid plus the start time in its Linux /proc/<pid>/stat text.
 * this_process_stamp caches the current stamp in two atomics keyed by pid, stamp_text and
 * parse_stamp map a stamp to "<pid>-<ticks>" and back, and process_has_ended re-reads a stamped
 * pid's stat to tell whether that exact process is gone.
 */
#include "process_stamp.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <atomic>
#include <cerrno>
#include <charconv>

namespace quillet::core {
namespace {

// The stat text of a process; nullopt with errno set when it cannot be read.
std::optional<std::string> read_stat(pid_t pid) {
    const std::string path = fmt::format("/proc/{}/stat", pid);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // Reads interrupted by a signal are retried; any other failure ends the loop the same way
        // end of file does.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

template <class T>
bool parse_number(std::string_view text, T& out) {
    // pid_t is signed, so from_chars would accept "-5"; requiring a leading digit rules that out.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // Trailing junk such as "12x", or a value too wide for T, fails.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::optional<std::uint64_t> start_ticks_from_stat(std::string_view stat) {
    // "pid (comm) state ppid ...": the command name ends at the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // For "42 (a) b) S 1 ..." the rest starts at " S 1 ...", so field 3 is "S".
    std::string_view rest = stat.substr(close + 1);
    // Field 3 (state) is the first after the name; start time is field 22.
    for (int field = 3; field <= 22; ++field) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(begin);
        // Spaces are skipped, then the token runs to the next space or, when none is left, to the
        // end of the text.
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            std::uint64_t ticks = 0;
            std::string_view value = rest.substr(0, end);
            while (!value.empty() && value.back() == '\n')
                value.remove_suffix(1);
            if (!parse_number(value, ticks))
                return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

ProcessStamp this_process_stamp() {
    static std::atomic<pid_t> cached_pid{0};
    static std::atomic<std::uint64_t> cached_start{0};
    const pid_t pid = ::getpid();
    // Acquire pairs with the release store of the pid below, so a matching pid brings the start
    // value stored before it.
    if (cached_pid.load(std::memory_order_acquire) == pid)
        return {pid, cached_start.load(std::memory_order_relaxed)};
    std::uint64_t start = 0;
    if (auto stat = read_stat(pid)) {
        if (auto ticks = start_ticks_from_stat(*stat))
            start = *ticks;
    }
    cached_start.store(start, std::memory_order_relaxed);
    cached_pid.store(pid, std::memory_order_release);
    return {pid, start};
}

std::string stamp_text(const ProcessStamp& stamp) {
    return fmt::format("{}-{}", stamp.pid, stamp.start_ticks);
}

std::optional<ProcessStamp> parse_stamp(std::string_view text) {
    // The first dash splits the text: "1234-5678" gives pid 1234 and 5678 ticks, while "-5-3"
    // fails on an empty pid.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    ProcessStamp stamp;
    if (!parse_number(text.substr(0, dash), stamp.pid) || stamp.pid <= 0 ||
        !parse_number(text.substr(dash + 1), stamp.start_ticks)) {
        return std::nullopt;
    }
    return stamp;
}

bool process_has_ended(const ProcessStamp& stamp) {
    if (stamp.pid <= 0)
        return false;
    const auto stat = read_stat(stamp.pid);
    if (!stat)
        return errno == ENOENT || errno == ESRCH;
    const auto ticks = start_ticks_from_stat(*stat);
    // A different start time means the pid now belongs to another process.
    return ticks && *ticks != stamp.start_ticks;
}

}  // namespace quillet::core
