#include "quillet/base/log.hpp"

#include <fmt/chrono.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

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
    std::mutex write_lock;
};

LoggerState& state() {
    static LoggerState s;
    return s;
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
    std::lock_guard lock(state().write_lock);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quillet::base
