/*
 * Asks the RealtimeKit service on the system bus to raise one thread, either to real-time
 * scheduling or to a lower nice level. Each request opens its own short-lived bus connection and
 * reads the service's limit properties. It then clamps the request to those limits and calls the
 * matching method. Before real-time, the process's real-time CPU-time limit is capped at the
 * service's maximum. Any failure along the way returns false, and nothing is retried.
 */
#include "realtime_kit.hpp"

#include <sys/resource.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdint>

namespace quillet::engine {
namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";
// One second per bus call, so a stalled service cannot hold the asking thread for long.
constexpr std::uint64_t kCallTimeoutUsec = 1'000'000;

// One short-lived connection to the system bus; none when there is no bus.
class SystemBus {
  public:
    SystemBus() {
        // Reset so that `open()` and the destructor both see no bus.
        if (sd_bus_open_system(&bus_) < 0) {
            bus_ = nullptr;
            return;
        }
        (void)sd_bus_set_method_call_timeout(bus_, kCallTimeoutUsec);
    }
    ~SystemBus() {
        if (bus_ != nullptr)
            sd_bus_flush_close_unref(bus_);
    }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    bool open() const { return bus_ != nullptr; }

    template <class T>
    bool property(const char* name, char type, T& value) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // Reads one basic-typed property; `type` must match `T`, as 'x' for int64 and 'i' for
        // int32 at the callers below.
        const int r = sd_bus_get_property_trivial(bus_, kService, kPath, kInterface, name, &error,
                                                  type, &value);
        sd_bus_error_free(&error);
        return r >= 0;
    }

    template <class... Args>
    bool call(const char* method, const char* types, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const int r = sd_bus_call_method(bus_, kService, kPath, kInterface, method, &error, &reply,
                                         types, args...);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return r >= 0;
    }

  private:
    sd_bus* bus_ = nullptr;
};

// RealtimeKit refuses processes that could hog a core forever: the real-time
// CPU time a thread may use without blocking must be capped at its limit. Our
// audio threads block every few milliseconds, far below it.
bool cap_realtime_cpu_time(SystemBus& bus) {
    std::int64_t limit_usec = 0;
    if (!bus.property("RTTimeUSecMax", 'x', limit_usec) || limit_usec <= 0)
        return false;
    rlimit current{};
    if (getrlimit(RLIMIT_RTTIME, &current) != 0)
        return false;
    const auto cap = static_cast<rlim_t>(limit_usec);
    // The limit is already capped when the hard limit is finite and at most the service's maximum.
    // For example, with a maximum of 200000 µs, {50000, 100000} is accepted as it stands.
    if (current.rlim_max != RLIM_INFINITY && current.rlim_max <= cap &&
        current.rlim_cur <= current.rlim_max)
        return true;
    // Lowers both limits to at most the maximum: {infinity, 300000} with a maximum of 200000
    // becomes {200000, 200000}.
    const rlimit wanted{std::min(current.rlim_cur, cap), std::min(current.rlim_max, cap)};
    return setrlimit(RLIMIT_RTTIME, &wanted) == 0;
}

}  // namespace

bool realtime_kit_make_realtime(pid_t tid, int priority) {
    SystemBus bus;
    if (!bus.open())
        return false;
    std::int32_t max_priority = 0;
    if (!bus.property("MaxRealtimePriority", 'i', max_priority) || max_priority < 1)
        return false;
    if (!cap_realtime_cpu_time(bus))
        return false;
    // Clamped to what the service allows, so asking for 50 with a maximum of 20 requests 20.
    const auto granted = static_cast<std::uint32_t>(std::min<std::int32_t>(priority, max_priority));
    return bus.call("MakeThreadRealtime", "tu", static_cast<std::uint64_t>(tid), granted);
}

bool realtime_kit_make_high_priority(pid_t tid, int nice) {
    SystemBus bus;
    if (!bus.open())
        return false;
    std::int32_t min_nice = 0;
    if (!bus.property("MinNiceLevel", 'i', min_nice))
        return false;
    // A lower nice value is a higher priority, so the request is raised to the service's floor:
    // asking for -15 with a floor of -11 gives -11. A result of zero or more would raise nothing.
    const std::int32_t granted = std::max<std::int32_t>(nice, min_nice);
    if (granted >= 0)
        return false;
    return bus.call("MakeThreadHighPriority", "ti", static_cast<std::uint64_t>(tid), granted);
}

}  // namespace quillet::engine
