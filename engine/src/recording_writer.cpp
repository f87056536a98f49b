// The writer "quillet-rec-io": appends the write queue to the take's sink (the
// file and the live summaries) and has the file synced to the disk every
// `kTakeSyncInterval`. An ordinary thread: it may wait on the disk's writes,
// and the write queue (four seconds) covers that wait, so the recorder thread
// never does. The syncs wait on a thread of their own (take_sync_thread.hpp):
// a sync that takes longer than the queue holds only delays what counts as on
// the disk, and the take's last sync ends there after the take was handed
// over.
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "quillet/engine/recorder.hpp"
#include "take_sync_thread.hpp"

namespace quillet::engine {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
// Appends of about a tenth of a second at 48 kHz stereo.
constexpr std::size_t kWriteBlock = 8192;
constexpr auto kIdleSleep = std::chrono::milliseconds(5);

void raise_to(std::atomic<std::uint64_t>& maximum, std::uint64_t value) {
    std::uint64_t seen = maximum.load(kRelaxed);
    while (value > seen && !maximum.compare_exchange_weak(seen, value, kRelaxed)) {
    }
}

// Appends whole frames to the sink and publishes the frame count. The sink is
// there until the take is finished, which joins this thread first: no lock.
void append(RecorderShared& shared, std::span<const float> samples) {
    core::RecordingSink& sink = *shared.sink.sink;
    if (!samples.empty() && !shared.write_failed.load(kRelaxed)) {
        if (!sink.append(samples))
            shared.write_failed.store(true, kRelease);
    }
    shared.frames_written.store(sink.frames(), kRelease);
}

std::uint64_t ns_since(std::chrono::steady_clock::time_point started) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count());
}

// A failed sync fails the take as a failed append does.
void sync_failed(RecorderShared& shared) {
    shared.frames_written.store(shared.sink.sink->frames(), kRelease);
    shared.write_failed.store(true, kRelease);
}

// Starts a sync of every frame appended so far; false when the take has failed
// or the last sync has not ended yet.
bool begin_sync(RecorderShared& shared, TakeSyncThread& syncs) {
    if (shared.write_failed.load(kRelaxed) || !syncs.idle())
        return false;
    if (!shared.sink.sink->begin_sync()) {
        sync_failed(shared);
        return false;
    }
    return syncs.start_wait();
}

// Ends a sync whose wait is over: the frames it put on the disk are published.
void end_sync(RecorderShared& shared, core::CoreResult<void> waited) {
    const auto on_disk = shared.sink.sink->end_sync(std::move(waited));
    if (!on_disk) {
        if (!shared.write_failed.load(kRelaxed))
            sync_failed(shared);
        return;
    }
    shared.frames_on_disk.store(*on_disk, kRelease);
}

}  // namespace

void recording_writer_main(RecordingWriterState state) {
    RecorderShared& shared = *state.shared;
    const std::size_t channels =
        shared.sink.sink ? std::max<std::size_t>(shared.sink.sink->channels(), 1) : 1;
    std::vector<float> block;
    block.reserve(kWriteBlock);
    TakeSyncThread* syncs = shared.sink.sink ? state.syncs.get() : nullptr;
    auto next_sync = std::chrono::steady_clock::now() + kTakeSyncInterval;
    // A sync starts every interval, or as soon as the last one ended when it
    // took longer.
    const auto sync_when_due = [&] {
        if (!syncs)
            return;
        if (auto waited = syncs->collect())
            end_sync(shared, std::move(*waited));
        if (std::chrono::steady_clock::now() < next_sync)
            return;
        // Counted from when the sync began waiting or, where it waits here,
        // ended.
        if (begin_sync(shared, *syncs))
            next_sync = std::chrono::steady_clock::now() + kTakeSyncInterval;
    };
    for (;;) {
        // Read the flag before looking at the queue: when it is set, whatever
        // was queued before it is visible below.
        const bool done = shared.capture_done.load(kAcquire);
        const std::uint64_t queued =
            state.write_queue.read_available(state.write_queue.capacity()).size();
        raise_to(shared.most_queued_samples, queued);
        const std::size_t whole = std::min<std::size_t>(queued, kWriteBlock) / channels * channels;
        if (whole == 0) {
            if (done)
                break;
            sync_when_due();
            std::this_thread::sleep_for(kIdleSleep);
            continue;
        }
        block.clear();
        const auto pieces = state.write_queue.read_available(whole);
        block.insert(block.end(), pieces.first.begin(), pieces.first.end());
        block.insert(block.end(), pieces.second.begin(), pieces.second.end());
        state.write_queue.consume(pieces.size());
        const auto started = std::chrono::steady_clock::now();
        if (const std::uint32_t stall = shared.simulated_disk_stall_ms.exchange(0, kRelaxed))
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        if (shared.sink.sink)
            append(shared, block);
        raise_to(shared.longest_write_ns, ns_since(started));
        sync_when_due();
    }
    // Everything is in the file: the take is handed over now. It stays in its
    // file until a project file holds it, so the tail too goes to the disk,
    // in the last sync, which follows the wait in progress on the sync
    // thread; this thread ends without waiting for either.
    if (syncs) {
        if (auto waited = syncs->collect())
            end_sync(shared, std::move(*waited));
        std::optional<std::uint64_t> frames;
        if (!shared.write_failed.load(kRelaxed)) {
            if (auto flushed = shared.sink.sink->begin_sync())
                frames = *flushed;
            else
                sync_failed(shared);
        }
        syncs->finish_apart(frames);
    }
}

}  // namespace quillet::engine
