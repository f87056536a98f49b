// Keeps the audio the mix is about to read in memory. A thread of its own
// ("quillet-readahead", ordinary priority) touches every page of the samples
// that the audible clips play over the next few seconds, ahead of the mixer
// (and, while stopped, from the playhead on), so a page the kernel dropped or
// never mapped is faulted in, from the disk if need be, there and not in a
// pass. The mixer tells it where it is with two atomic stores a pass, and wakes
// it (a futex) when a new generation starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "quillet/engine/engine_shared.hpp"
#include "quillet/engine/mix_snapshot.hpp"

namespace quillet::engine {

class AssetReadAhead {
  public:
    // Seconds of audio kept ahead of the mixer.
    static constexpr double kAheadSeconds = 3.0;

    AssetReadAhead(std::shared_ptr<EngineShared> shared, std::shared_ptr<SnapshotCell> cell);
    // Stops and joins the thread.
    ~AssetReadAhead();
    AssetReadAhead(const AssetReadAhead&) = delete;
    AssetReadAhead& operator=(const AssetReadAhead&) = delete;

    // Mixer thread: the timeline frame of the next block of `generation`.
    void follow(std::uint64_t generation, std::uint64_t position) noexcept;

  private:
    void run();

    std::shared_ptr<EngineShared> shared_;
    std::shared_ptr<SnapshotCell> cell_;
    std::atomic<std::uint64_t> position_{0};
    std::atomic<std::uint64_t> generation_{0};
    // Raised for a new generation and at the stop.
    std::atomic<std::uint32_t> wake_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace quillet::engine
