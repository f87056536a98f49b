/*
 * Raises an audio thread's scheduling by trying, in order, direct SCHED_FIFO, real-time through
 * RealtimeKit, a direct nice change and a nice change through RealtimeKit, and stopping at the
 * first that succeeds. The steps come in a SchedulingSteps, so the ladder can run with other
 * functions; system_scheduling_steps supplies the real ones. raise_audio_thread stores each
 * outcome in one process-wide record under a mutex, which audio_scheduling_obtained reads back,
 * and it logs only when the kind of outcome changes.
 */
#include "quillet/engine/realtime_priority.hpp"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fmt/format.h>

#include <mutex>

#include "quillet/base/log.hpp"
#include "realtime_kit.hpp"

namespace quillet::engine {
namespace {

constexpr const char* kLogTarget = "quillet_engine::priority";

bool set_fifo(pid_t tid, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // SCHED_RESET_ON_FORK makes a child forked from this thread start with ordinary scheduling
    // instead of inheriting FIFO.
    return sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

bool set_nice(pid_t tid, int nice) {
    // On Linux, PRIO_PROCESS with a thread id changes the nice value of that thread alone.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

struct Record {
    std::mutex lock;
    std::optional<SchedulingOutcome> latest;
    std::optional<SchedulingKind> logged;
};

Record& record() {
    // A function-local static is built on first use, and that construction is thread-safe, so
    // audio threads starting at the same moment still share one record.
    static Record r;
    return r;
}

void note(const SchedulingOutcome& outcome) {
    Record& r = record();
    std::lock_guard lock(r.lock);
    r.latest = outcome;
    // An outcome of the same kind as the last logged one replaces the latest value but logs
    // nothing; five threads that each get RaisedNice give a single warning.
    if (r.logged == outcome.kind)
        return;
    r.logged = outcome.kind;
    switch (outcome.kind) {
        case SchedulingKind::Realtime:
        case SchedulingKind::RealtimeKit:
            base::log_info(kLogTarget, "audio threads run with {}", describe(outcome));
            break;
        case SchedulingKind::RaisedNice:
            base::log_warn(kLogTarget, "real-time scheduling refused; audio threads run at {}",
                           describe(outcome));
            break;
        case SchedulingKind::Ordinary:
            base::log_warn(kLogTarget,
                           "neither real-time scheduling nor a raised priority was allowed; "
                           "audio threads run with ordinary scheduling");
            break;
    }
}

}  // namespace

std::string describe(const SchedulingOutcome& outcome) {
    switch (outcome.kind) {
        case SchedulingKind::Realtime:
            return fmt::format("SCHED_FIFO priority {}", outcome.level);
        case SchedulingKind::RealtimeKit:
            return fmt::format("real-time through RealtimeKit, priority {}", outcome.level);
        case SchedulingKind::RaisedNice:
            return fmt::format("nice {}", outcome.level);
        case SchedulingKind::Ordinary:
            break;
    }
    return "ordinary scheduling";
}

SchedulingSteps system_scheduling_steps() {
    return {set_fifo, realtime_kit_make_realtime, set_nice, realtime_kit_make_high_priority};
}

SchedulingOutcome climb_scheduling_ladder(pid_t tid, int priority, int nice,
                                          const SchedulingSteps& steps) {
    if (steps.fifo && steps.fifo(tid, priority))
        return {SchedulingKind::Realtime, priority};
    if (steps.realtime_kit && steps.realtime_kit(tid, priority))
        return {SchedulingKind::RealtimeKit, priority};
    // Either nice path counts, and the RealtimeKit one is asked only when setpriority fails or is
    // absent.
    if ((steps.nice && steps.nice(tid, nice)) ||
        (steps.realtime_kit_nice && steps.realtime_kit_nice(tid, nice)))
        return {SchedulingKind::RaisedNice, nice};
    return {};
}

SchedulingOutcome raise_audio_thread(pid_t tid, AudioThreadRole role) {
    const int priority =
        role == AudioThreadRole::ServerClient ? kServerClientPriority : kMixingPriority;
    const SchedulingOutcome outcome =
        climb_scheduling_ladder(tid, priority, kRaisedNice, system_scheduling_steps());
    note(outcome);
    return outcome;
}

SchedulingOutcome raise_current_audio_thread(AudioThreadRole role) {
    return raise_audio_thread(gettid(), role);
}

std::optional<SchedulingOutcome> audio_scheduling_obtained() {
    Record& r = record();
    std::lock_guard lock(r.lock);
    return r.latest;
}

}  // namespace quillet::engine
