// "quillet-recsync": waits for the take's file to reach the disk, apart from
// the writer and from the interface. A sync on a busy disk, a USB stick or a
// network home can take seconds, longer than the write queue holds; waiting
// here, it only makes the disk lag behind the take, and the writer goes on
// appending meanwhile. One thread per take; one wait at a time, which the
// writer begins and ends in the sink (RecordingSink::begin_sync, end_sync) on
// its own thread while the take records.
//
// The take's last sync ends here too: the writer, once everything is in the
// file, asks for it (`finish_apart`) and ends without waiting, so stopping a
// take hands the take over at once. The last sync follows the wait in
// progress, waits through the take's own handle on the file
// (core::TakeFileSync, which outlives the sink) and then publishes the whole
// take as on the disk. The thread ends only after it: whoever drops the last
// reference waits for it, unless the take was let go first (`let_go`): a take
// whose file nothing needs any more (removed, or renamed by the save of a
// project that holds it) has its last sync end with the process, unwaited for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "quillet/core/core_error.hpp"
#include "quillet/core/take_file_sync.hpp"

namespace quillet::engine {

struct RecorderShared;

inline constexpr char kTakeSyncThreadName[] = "quillet-recsync";

class TakeSyncThread {
  public:
    // Starts the thread. When the system cannot start it (logged), each wait
    // runs on the caller's thread, as syncs did before the thread.
    TakeSyncThread(std::shared_ptr<RecorderShared> shared,
                   std::shared_ptr<core::TakeFileSync> file);
    // Lets a wait in progress and the last sync end, then joins.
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

    // The writer's last call, with the frames the file holds (none when the
    // take failed and says so itself): once the wait in progress has ended,
    // one more wait puts them all on the disk and publishes them in
    // `frames_on_disk`. Returns at once.
    void finish_apart(std::optional<std::uint64_t> frames);
    // Once the last sync has ended: its outcome (a wait in progress that
    // failed fails it too); none while it goes on.
    std::optional<core::CoreResult<void>> last_outcome();

    // The take's file no longer has the name it was made with: its last sync
    // guards nothing (core::TakeFileSync::still_where_made).
    bool guards_nothing() const;
    // Lets the last sync go on without a wait: the thread keeps the object
    // (`self`, the caller's reference) until the sync has ended, and the
    // process may end before that. Dropping `self` waits as usual when there
    // is no thread of its own or the last sync has already ended.
    static void let_go(std::shared_ptr<TakeSyncThread> self);

  private:
    enum class State { Idle, Waiting, Done };
    // Returns the object's own reference when it was let go, for the thread
    // to drop once it is done with it.
    std::shared_ptr<TakeSyncThread> run();
    // One wait for the disk, timed into `longest_sync_ns`.
    core::CoreResult<void> wait_once();
    // The last sync; `guard` holds `lock_` and is let go while it waits.
    void last_sync(std::unique_lock<std::mutex>& guard);

    std::shared_ptr<RecorderShared> shared_;
    std::shared_ptr<core::TakeFileSync> file_;
    std::mutex lock_;
    std::condition_variable changed_;
    State state_ = State::Idle;
    bool stopping_ = false;
    core::CoreResult<void> result_;
    bool last_asked_ = false;
    std::optional<std::uint64_t> last_frames_;
    std::optional<core::CoreResult<void>> last_outcome_;
    // Set by `let_go`, with the reference that keeps the object.
    std::atomic<bool> let_go_{false};
    std::shared_ptr<TakeSyncThread> self_;
    std::thread thread_;
};

}  // namespace quillet::engine
