// The mixer thread's own record and its work: the main loop, the playing pass
// and the rendering of one 512-frame block. Everything here belongs to the
// mixer thread (master bus, converter, analyser, meters, queues); the track
// chains come with the snapshot and are used by the mixer and its audio workers
// only, one thread per chain at a time.
//
// A block: the mixer prepares every track on its own thread (settings, plug-in
// instances, latency), hands the audible tracks to the audio workers, renders
// some of them itself, and once all are done sums them in track order, so the
// result is the same sample for sample whatever the number of workers. Then the
// master chain, the meters and the conversion to the device rate.
//
// What the pass may wait on: nothing but its workers (a futex). The pages of
// the samples it reads were faulted in ahead of it by the read-ahead thread
// (asset_read_ahead.hpp). The snapshot cell is lock-free for readers, plug-in instances are looked
// up with a try-lock of the registry (a busy registry means the previous block's instances), and an
// instance busy on another thread passes its block through. `wake_lock` is taken
// only while stopped. The pass allocates only when a snapshot brings something
// new to a chain (a delay line for a new latency, a delay or reverb buffer for an
// effect switched on, more plug-ins than a chain has room for) or when the
// converted queue must grow; strips are built by the publisher, and snapshots
// are freed by the interface.
#pragma once

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "asset_read_ahead.hpp"
#include "audio_workers.hpp"
#include "live_meters.hpp"
#include "live_track_chain.hpp"
#include "quillet/core/track.hpp"
#include "quillet/dsp/master_bus.hpp"
#include "quillet/dsp/resampler.hpp"
#include "quillet/dsp/spectrum_analyzer.hpp"
#include "quillet/engine/mixer_thread.hpp"

namespace quillet::au {
class AuInstance;
}

namespace quillet::engine {

inline constexpr std::size_t kFadeInFrames = 64;

// The loop region of one pass; inactive when nothing wraps.
struct LoopRegion {
    bool active = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t length = 1;
};

// The region the snapshot loops over, chosen anew every pass: the play range,
// else a valid loop range, else the whole project; nothing without the loop flag
// or with nothing to loop over.
LoopRegion loop_region_of(const MixSnapshot& snapshot);

class MixerState {
  public:
    explicit MixerState(MixerStartup startup);
    ~MixerState();
    MixerState(const MixerState&) = delete;
    MixerState& operator=(const MixerState&) = delete;

    // The main loop: playing passes while `playing`, meter decay and sleep
    // while stopped, until `shutdown`.
    void run();

    enum class PassOutcome {
        // Frames were pushed into the ring.
        Pushed,
        // Nothing to do yet: the ring holds enough of the current generation, or
        // the generation's last frame is already queued. The loop sleeps 1 ms.
        Waiting,
    };
    // One playing pass (no sleeping). The loop runs it while `playing` is set.
    PassOutcome playing_pass();

    std::uint64_t current_generation() const noexcept { return current_generation_; }
    // Chains of the snapshot of the latest block, and how many of them hold a
    // delay line.
    std::size_t track_chain_count() const noexcept { return chain_count_; }
    std::size_t pdc_line_count() const noexcept { return pdc_line_count_; }
    std::size_t audio_worker_count() const noexcept { return workers_.size(); }
    bool has_resampler() const noexcept { return out_resampler_.has_value(); }
    const LiveMeters& meters() const noexcept { return meters_; }
    const dsp::SpectrumAnalyzer& analyzer() const noexcept { return analyzer_; }

  private:
    struct PassValues {
        const MixSnapshot* snapshot = nullptr;
        std::uint32_t rate = 48000;
        float rate_f = 48000.0f;
        LoopRegion loop;
        float master_gain = 1.0f;
        std::uint64_t meter_track_id = 0;
        bool spectrum_from_master = false;
    };

    // What the tracks of one block share while they render.
    struct BlockValues {
        const PassValues* pass = nullptr;
        std::uint64_t block_start = 0;
        std::uint64_t max_latency = 0;
    };

    // An audible track of the block and the chain it renders into.
    struct TrackTask {
        const core::Track* track = nullptr;
        LiveTrackChain* chain = nullptr;
    };

    void start_generation(std::uint64_t generation, const MixSnapshot& snapshot) noexcept;
    void follow_rates(std::uint32_t project_rate);
    void compact_queue() noexcept;
    // Asks for a reset of every live plug-in instance (done off this thread).
    void reset_live_inserts() noexcept;
    void render_block(const PassValues& pass);
    // One track's clips, strip, inserts, delay line and automation into its
    // chain's block: the work of one task, on the mixer or a worker.
    void render_track(const TrackTask& task, const BlockValues& block) noexcept;
    void append_to_queue();
    // Brings `inserts` to the live instances of the enabled slots and their
    // latency in frames at `rate`; a busy registry leaves them as they were.
    void refresh_inserts(const std::vector<settings::AuPluginSlot>& slots, LiveInserts& inserts,
                         std::uint32_t rate);
    // Runs the instances in order; a slot whose output went bad is named in
    // EngineShared (the host has muted its block).
    void run_inserts(const LiveInserts& inserts, std::span<float> left, std::span<float> right,
                     std::uint32_t rate) const noexcept;
    bool wait_for_wake(std::chrono::milliseconds timeout);

    // Start-up record.
    std::shared_ptr<EngineShared> shared_;
    std::shared_ptr<SnapshotCell> snapshot_cell_;
    std::shared_ptr<au::AuRegistry> au_registry_;
    SpscRing<RingFrame>::Producer producer_;
    std::uint64_t target_fill_ = 2048;
    std::uint32_t device_rate_ = 48000;

    // Processing state.
    std::size_t block_len_ = 512;
    dsp::MasterBus master_;
    LiveInserts master_inserts_;
    dsp::SpectrumAnalyzer analyzer_;
    LiveMeters meters_;
    std::optional<dsp::Resampler> out_resampler_;
    std::uint32_t project_rate_seen_ = 0;
    std::uint32_t device_rate_seen_ = 0;
    AudioWorkers workers_;
    // Faults the coming seconds of audio in off this thread.
    AssetReadAhead read_ahead_;

    // Rendered device-rate frames (interleaved) not yet handed to the ring:
    // [queue_head_, queue_.size()).
    std::vector<float> queue_;
    std::size_t queue_head_ = 0;
    std::vector<RingFrame> staged_;

    std::vector<float> mix_l_, mix_r_, master_l_, master_r_;
    std::vector<float> interleaved_;
    std::vector<float> converted_;
    std::vector<TrackTask> tasks_;
    // Scratch for a refresh of plug-in instances.
    std::vector<std::shared_ptr<au::AuInstance>> insert_scratch_;
    std::size_t chain_count_ = 0;
    std::size_t pdc_line_count_ = 0;

    // Transport.
    std::uint64_t render_pos_ = 0;
    double ring_pos_ = 0.0;
    std::uint64_t last_frame_pos_ = 0;
    std::size_t fade_left_ = 0;
    std::uint64_t current_generation_ = 0;
    // Frames pushed for the current generation: the only ones that count as
    // fill, since the callback drops the older ones.
    std::uint64_t pushed_in_generation_ = 0;
    // The current generation's last frame is queued; nothing more is rendered.
    bool generation_ended_ = false;
    std::uint64_t reset_counter_seen_ = 0;
    bool resting_ = false;

    // Readings of the last block.
    MeterReadings readings_;
    // The whole chain's delay in frames at the project rate: the slowest
    // audible track, the master inserts and the limiter's look-ahead.
    std::uint64_t chain_latency_ = 0;

    // What the pass under way did, for the headroom figures of EngineShared.
    struct PassNotes {
        std::uint32_t blocks = 0;
        bool new_generation = false;
        bool new_snapshot = false;
        std::uint64_t worker_wait_ns = 0;
        std::uint32_t tracks = 0;
        std::uint32_t tracks_here = 0;
    };
    PassNotes notes_;
    // The snapshot of the previous pass, as an identity only (never followed).
    std::uintptr_t last_snapshot_id_ = 0;
};

}  // namespace quillet::engine
