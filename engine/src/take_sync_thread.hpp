// "quillet-recsync": waits for the take's file to reach the disk, apart from
// the writer. A sync on a busy disk, a USB stick or a network home can take
// seconds, longer than the write queue holds; waiting here, it only makes the
// disk lag behind the take, and the writer goes on appending meanwhile. One
// thread per take, owned by its writer; one wait at a time, which the writer
// begins and ends in the sink (RecordingSink::begin_sync, end_sync) on its own
// thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "quillet/core/core_error.hpp"

namespace quillet::engine {

struct RecorderShared;

inline constexpr char kTakeSyncThreadName[] = "quillet-recsync";

class TakeSyncThread {
  public:
    // Starts the thread. When the system cannot start it (logged), each wait
    // runs on the writer's thread, as syncs did before the thread.
    explicit TakeSyncThread(RecorderShared& shared);
    // Lets a wait in progress end, then joins.
    ~TakeSyncThread();
    TakeSyncThread(const TakeSyncThread&) = delete;
    TakeSyncThread& operator=(const TakeSyncThread&) = delete;

    // No wait is in progress or left to collect: a sync may begin.
    bool idle();
    // Starts waiting for the sink's file to reach the disk; false (nothing
    // started) unless idle.
    bool start_wait();
    // The last wait's result, once, when it has ended; none while it goes on
    // or when it was collected.
    std::optional<core::CoreResult<void>> collect();
    // As `collect`, after waiting for the wait in progress to end.
    std::optional<core::CoreResult<void>> collect_when_done();

  private:
    enum class State { Idle, Waiting, Done };
    void run();
    // One wait for the disk, timed into `longest_sync_ns`.
    core::CoreResult<void> wait_once();

    RecorderShared& shared_;
    std::mutex lock_;
    std::condition_variable changed_;
    State state_ = State::Idle;
    bool stopping_ = false;
    core::CoreResult<void> result_;
    std::thread thread_;
};

}  // namespace quillet::engine
