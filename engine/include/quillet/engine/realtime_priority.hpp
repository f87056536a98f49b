// Scheduling for the audio threads: the sound server client's thread of our
// streams, the mixer, its audio workers and the recorder. Threads of jobs, the
// interface and the plug-in loader stay ordinary.
//
// Each audio thread climbs the same ladder once, when it starts (the server
// client's thread when the first stream opens), and takes the first step the
// system allows:
//   1. SCHED_FIFO set directly (root, CAP_SYS_NICE or a sufficient RLIMIT_RTPRIO);
//   2. real-time scheduling through RealtimeKit, the desktop's broker, over the
//      system D-Bus (an unprivileged user on a desktop);
//   3. a raised nice value, set directly, else through RealtimeKit;
//   4. ordinary scheduling.
// Nothing ever fails for want of a step: playback and recording run at whatever
// was had. The first outcome of the process is logged, and later ones only when
// they differ.
//
// The real-time priorities sit below the sound server's own threads (PulseAudio
// runs its device threads at 5), so a busy mix can never hold up the server that
// plays it; the client thread, which only copies frames, ranks above the mixing.
// Real-time threads are marked reset-on-fork: a child process starts ordinary.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillet::engine {

enum class AudioThreadRole : std::uint8_t {
    // The thread that runs the streams' data callbacks.
    ServerClient,
    // The mixer, its workers and the recorder.
    Mixing,
};

inline constexpr int kServerClientPriority = 4;
inline constexpr int kMixingPriority = 3;
// What a desktop's audio threads get when real-time scheduling is refused.
inline constexpr int kRaisedNice = -11;

enum class SchedulingKind : std::uint8_t {
    // SCHED_FIFO set by the process itself.
    Realtime,
    // Real-time scheduling granted by RealtimeKit.
    RealtimeKit,
    // A raised nice value (set directly or by RealtimeKit).
    RaisedNice,
    Ordinary,
};

struct SchedulingOutcome {
    SchedulingKind kind = SchedulingKind::Ordinary;
    // The real-time priority, or the nice value for RaisedNice.
    int level = 0;

    friend bool operator==(const SchedulingOutcome&, const SchedulingOutcome&) = default;
};

// "SCHED_FIFO priority 3", "real-time through RealtimeKit, priority 3",
// "nice -11", "ordinary scheduling".
std::string describe(const SchedulingOutcome& outcome);

// Raises the thread whose kernel id is `tid` for `role`; see the ladder above.
// Blocking (RealtimeKit is asked over D-Bus, at most a second per question):
// call it when a thread starts, never on its real-time path.
SchedulingOutcome raise_audio_thread(pid_t tid, AudioThreadRole role);
// The calling thread.
SchedulingOutcome raise_current_audio_thread(AudioThreadRole role);

// The outcome the latest raise had; none before the first.
std::optional<SchedulingOutcome> audio_scheduling_obtained();

// One rung each: true when it took. The ladder tries them in order.
struct SchedulingSteps {
    std::function<bool(pid_t tid, int priority)> fifo;
    std::function<bool(pid_t tid, int priority)> realtime_kit;
    std::function<bool(pid_t tid, int nice)> nice;
    std::function<bool(pid_t tid, int nice)> realtime_kit_nice;
};
// The system's own steps.
SchedulingSteps system_scheduling_steps();
SchedulingOutcome climb_scheduling_ladder(pid_t tid, int priority, int nice,
                                          const SchedulingSteps& steps);

}  // namespace quillet::engine
