// Levelled logging with module-path targets ("quillet_engine::playback") and a
// filter of the form "warn,quillet=info". Formatting goes through libfmt; outside
// text (names of files, devices, plug-ins) is only ever passed as an argument.
//
// Lines go to standard error without ever waiting for it: a line that finds
// it full (a pipe nobody reads) is queued, up to 1 MiB, for a thread that
// writes it once there is room; a reader that has gone takes nothing. So a
// thread that logs is never held up by standard error, and no lock is held
// while it is written to.
//
// Never call these from the audio callbacks: logging takes a mutex and
// allocates.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::base {

enum class LogLevel { Off = 0, Error, Warn, Info, Debug, Trace };

std::optional<LogLevel> parse_log_level(std::string_view text);
std::string_view log_level_name(LogLevel level);

// One directive is either a bare level (the default) or "target=level". The
// directive with the longest target that is a prefix of an event's target decides.
class LogFilter {
  public:
    static std::optional<LogFilter> parse(std::string_view text);
    bool enabled(LogLevel level, std::string_view target) const;

  private:
    struct Directive {
        std::string target;
        LogLevel level;
    };
    LogLevel default_level_ = LogLevel::Error;
    std::vector<Directive> directives_;
};

inline constexpr std::string_view kDefaultLogFilter = "warn,quillet=info";

// Installs the filter from QUILLET_LOG, falling back to the filter text
// `fallback_filter` when the variable is unset or does not parse.
void install_logger(std::string_view fallback_filter = kDefaultLogFilter);
void set_log_filter(LogFilter filter);

bool log_enabled(LogLevel level, std::string_view target);
void log_write(LogLevel level, std::string_view target, std::string_view message);
// Waits at most `limit` for the queued lines to be written; true when they
// were. Called before the program ends, so that standard error gets the last
// lines when it is read, and the end is never held up when it is not.
bool log_flush(std::chrono::milliseconds limit);

template <class... Args>
void log(LogLevel level, std::string_view target, fmt::format_string<Args...> format,
         Args&&... args) {
    if (!log_enabled(level, target))
        return;
    log_write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
    log(LogLevel::Error, target, f, std::forward<Args>(a)...);
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
    log(LogLevel::Warn, target, f, std::forward<Args>(a)...);
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
    log(LogLevel::Info, target, f, std::forward<Args>(a)...);
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
    log(LogLevel::Debug, target, f, std::forward<Args>(a)...);
}

}  // namespace quillet::base
