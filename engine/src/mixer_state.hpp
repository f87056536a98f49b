// The mixer thread's own record and its work: the main loop, the playing pass
// and the rendering of one 512-frame block. Everything here belongs to the
// mixer thread alone (strips, delay lines, master bus, converter, analyser,
// meters), so none of it is locked.
//
// Locks the mixer may take, never nested: the snapshot cell's read lock (to
// take a reference, once per pass), the plug-in registry's read lock (to look
// an instance up), and `wake_lock` while it tests its wake conditions and waits.
// It never waits on slow work: plug-ins are created, reset and destroyed by the
// registry's own threads, and the snapshots it reads are freed by the interface.
#pragma once

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "live_meters.hpp"
#include "quillet/core/track.hpp"
#include "quillet/dsp/channel_strip.hpp"
#include "quillet/dsp/master_bus.hpp"
#include "quillet/dsp/pdc_delay.hpp"
#include "quillet/dsp/resampler.hpp"
#include "quillet/dsp/spectrum_analyzer.hpp"
#include "quillet/engine/mixer_thread.hpp"

namespace quillet::au {
class AuInstance;
}

namespace quillet::engine {

inline constexpr std::size_t kMixBlockFrames = 512;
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
    std::size_t track_chain_count() const noexcept { return chains_.size(); }
    std::size_t pdc_line_count() const noexcept;
    bool has_resampler() const noexcept { return out_resampler_.has_value(); }
    const LiveMeters& meters() const noexcept { return meters_; }
    const dsp::SpectrumAnalyzer& analyzer() const noexcept { return analyzer_; }

  private:
    struct TrackChain {
        std::unique_ptr<dsp::ChannelStrip> strip;
        std::optional<dsp::PdcDelay> pdc;
        std::uint64_t seen_in_block = 0;
    };

    struct PassValues {
        const MixSnapshot* snapshot = nullptr;
        std::uint32_t rate = 48000;
        float rate_f = 48000.0f;
        LoopRegion loop;
        float master_gain = 1.0f;
        std::uint64_t meter_track_id = 0;
        bool spectrum_from_master = false;
    };

    void start_generation(std::uint64_t generation) noexcept;
    void follow_rates(std::uint32_t project_rate);
    void compact_queue() noexcept;
    // Asks for a reset of every live plug-in instance (done off this thread).
    void reset_live_inserts() noexcept;
    void render_block(const PassValues& pass);
    void render_track_clips(const core::Track& track, const PassValues& pass,
                            std::uint64_t block_start);
    void apply_automation(const core::Track& track, const PassValues& pass,
                          std::uint64_t block_start) noexcept;
    void append_to_queue(const PassValues& pass);
    // Collects the live instances of the enabled slots into `inserts_`; returns
    // their latency in frames at `rate`.
    std::uint64_t collect_inserts(const std::vector<settings::AuPluginSlot>& slots,
                                  std::uint32_t rate);
    void run_inserts(std::size_t first, std::size_t count, std::span<float> left,
                     std::span<float> right, std::uint32_t rate) noexcept;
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
    std::unordered_map<std::uint64_t, TrackChain> chains_;
    dsp::MasterBus master_;
    dsp::SpectrumAnalyzer analyzer_;
    LiveMeters meters_;
    std::optional<dsp::Resampler> out_resampler_;
    std::uint32_t project_rate_seen_ = 0;
    std::uint32_t device_rate_seen_ = 0;

    // Rendered device-rate frames (interleaved) not yet handed to the ring:
    // [queue_head_, queue_.size()).
    std::vector<float> queue_;
    std::size_t queue_head_ = 0;
    std::vector<RingFrame> staged_;

    std::vector<float> mix_l_, mix_r_, track_l_, track_r_, master_l_, master_r_;
    std::vector<float> interleaved_;
    std::vector<float> converted_;
    std::vector<std::uint64_t> track_latency_;
    std::vector<TrackChain*> track_chains_;
    // Live instances of the block: per track a run of entries, then the master's.
    std::vector<std::shared_ptr<au::AuInstance>> inserts_;
    std::vector<std::size_t> insert_first_;
    std::vector<std::size_t> insert_count_;
    std::uint64_t block_serial_ = 0;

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
};

}  // namespace quillet::engine
