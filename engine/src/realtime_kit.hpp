// RealtimeKit (org.freedesktop.RealtimeKit1 on the system D-Bus): the broker
// through which an unprivileged desktop program gets real-time scheduling or a
// raised nice value for one of its threads. Blocking calls (at most a second per
// question): for thread start-up only.
#pragma once

#include <sys/types.h>

namespace quillet::engine {

// Real-time scheduling at `priority` (lowered to RealtimeKit's maximum) for the
// thread `tid` of this process. RealtimeKit only serves processes that cap
// their real-time CPU time, so RLIMIT_RTTIME is set to its limit first.
bool realtime_kit_make_realtime(pid_t tid, int priority);
// A nice value of `nice` (raised to RealtimeKit's minimum) for the thread.
bool realtime_kit_make_high_priority(pid_t tid, int nice);

}  // namespace quillet::engine
