// The mixer thread "quillet-mixer": renders the published mix in 512-frame
// blocks while the transport plays and pushes it, converted to the device rate
// and tagged with timeline position and seek generation, into the output ring.
//
// Contract with the output callback (the consumer of the ring):
// - Play only frames of the current `seek_generation`; older ones are stale and
//   are dropped. The mixer does not count stale frames as fill: after a seek,
//   pause or resume it starts rendering the new generation at once, so the first
//   new frames arrive within one mixer pass (plus the device buffer in flight).
//   The wait for them is no underrun.
// - The end of play: see EngineShared::end_generation. The mixer renders the
//   range end plus the chain's latency, publishes the last frame, pushes nothing
//   more for that generation and leaves `playing` alone; the callback stops the
//   transport when it has played that frame.
#pragma once

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "quillet/engine/engine_shared.hpp"
#include "quillet/engine/mix_snapshot.hpp"
#include "quillet/engine/spsc_ring.hpp"

namespace quillet::au {
class AuRegistry;
}

namespace quillet::engine {

inline constexpr char kMixerThreadName[] = "quillet-mixer";

// Output ring sizes for a device rate (at least 8000 Hz): the fill the mixer
// keeps up, about 85 ms (2048..24576 frames), and the ring's capacity, the
// smallest power of two holding four times that, at least 16384.
struct OutputRingSize {
    std::uint64_t target_fill = 0;
    std::uint64_t capacity = 0;
};
OutputRingSize output_ring_size(std::uint32_t device_rate);

// Audio workers beside the mixer on a machine of this many cores: one per core
// besides the mixer's own, at most 15.
std::size_t default_audio_worker_count();

// Everything the mixer thread owns a share of, handed over at its start.
struct MixerStartup {
    std::shared_ptr<EngineShared> shared;
    std::shared_ptr<SnapshotCell> snapshot_cell;
    // May be null: no plug-in insert is processed then.
    std::shared_ptr<au::AuRegistry> au_registry;
    SpscRing<RingFrame>::Producer producer;
    std::uint64_t target_fill = 2048;
    // At least 8000 Hz.
    std::uint32_t device_rate = 48000;
    // Threads that render tracks beside the mixer (0: the mixer alone). The
    // mix is the same sample for sample whatever the count.
    std::size_t audio_workers = 0;
};

// Runs the mixer on the calling thread until `shutdown` is set, then releases
// everything it holds (its ring half last but one, the shared state last).
void mixer_thread_main(MixerStartup startup);

// Starts mixer_thread_main on a new thread named "quillet-mixer". The error is
// the system's text.
tl::expected<std::thread, std::string> spawn_mixer_thread(MixerStartup startup);

}  // namespace quillet::engine
