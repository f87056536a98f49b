#include "quillet/ui/text/time_text.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace quillet::ui {
namespace {

// Minutes and the rest of a time counted in units of 1 / `per_second` seconds.
struct MinutesAndRest {
    std::uint64_t minutes = 0;
    std::uint64_t rest_units = 0;
};

MinutesAndRest split_minutes(std::uint64_t units, std::uint64_t per_second) {
    const std::uint64_t per_minute = 60 * per_second;
    return {units / per_minute, units % per_minute};
}

// round(seconds × per_second), halves away from zero; 0 for negative or NaN
// times, saturating for huge ones.
std::uint64_t to_units(double seconds, std::uint64_t per_second) {
    if (!(seconds > 0.0))
        return 0;
    const double units = std::round(seconds * static_cast<double>(per_second));
    if (units >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(units);
}

std::string mm_ss_of_millis(std::uint64_t millis) {
    const MinutesAndRest t = split_minutes(millis, 1000);
    return fmt::format("{:02}:{:02}.{:03}", t.minutes, t.rest_units / 1000, t.rest_units % 1000);
}

bool near_whole(double value, double tolerance) {
    return std::abs(value - std::round(value)) <= tolerance;
}

std::string minutes_label(double seconds) {
    if (near_whole(seconds, 0.01)) {
        const MinutesAndRest t = split_minutes(to_units(seconds, 1), 1);
        return fmt::format("{}:{:02}", t.minutes, t.rest_units);
    }
    const MinutesAndRest t = split_minutes(to_units(seconds, 10), 10);
    return fmt::format("{}:{:02}.{}", t.minutes, t.rest_units / 10, t.rest_units % 10);
}

}  // namespace

std::string format_mm_ss(std::uint64_t frames, std::uint32_t rate) {
    // Exact: round(frames × 1000 / rate), halves up, in 128-bit arithmetic so
    // that no frame count overflows; the minutes then fit 64 bits.
    const unsigned __int128 r = rate == 0 ? 1 : rate;
    const unsigned __int128 millis = (static_cast<unsigned __int128>(frames) * 2000 + r) / (2 * r);
    const auto minutes = static_cast<std::uint64_t>(millis / 60000);
    const auto rest = static_cast<std::uint64_t>(millis % 60000);
    return fmt::format("{:02}:{:02}.{:03}", minutes, rest / 1000, rest % 1000);
}

std::string format_mm_ss_seconds(double seconds) {
    return mm_ss_of_millis(to_units(seconds, 1000));
}

std::string format_ruler_time(double seconds) {
    // Zero, negative zero included (it would print as "-0s"), below zero and
    // not-a-number all read "0s".
    if (!(seconds > 0.0))
        return "0s";
    if (seconds < 60.0) {
        // A label that would round up to a whole minute is written as one.
        if (near_whole(seconds, 0.001)) {
            if (std::round(seconds) < 60.0)
                return fmt::format("{:.0f}s", seconds);
        } else if (near_whole(seconds * 10.0, 0.01)) {
            return fmt::format("{:.1f}s", seconds);
        } else if (std::round(seconds * 100.0) < 6000.0) {
            return fmt::format("{:.2f}s", seconds);
        }
    }
    return minutes_label(seconds);
}

}  // namespace quillet::ui
