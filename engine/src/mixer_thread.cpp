// The mixer thread: its main loop and the playing pass. Runs on "quillet-mixer";
// see mixer_state.hpp for what it may wait on and allocate.
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "mixer_state.hpp"
#include "quillet/base/numeric.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/core/mix_rules.hpp"
#include "quillet/dsp/level.hpp"
#include "quillet/engine/output_callback.hpp"
#include "quillet/engine/realtime_priority.hpp"

namespace quillet::engine {

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
// Room reserved at start for device-rate frames not yet handed over.
constexpr std::size_t kQueueReserveFrames = 4096;
// Room for this many audible tracks before a block's task list must grow.
constexpr std::size_t kTaskReserve = 1024;

// The mixer thread's page faults and preemptions, when the diagnosis asks.
struct ThreadCounters {
    std::uint64_t faults = 0;
    std::uint64_t disk_faults = 0;
    std::uint64_t preemptions = 0;
};

ThreadCounters thread_counters() noexcept {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return {};
    return {static_cast<std::uint64_t>(usage.ru_minflt + usage.ru_majflt),
            static_cast<std::uint64_t>(usage.ru_majflt),
            static_cast<std::uint64_t>(usage.ru_nivcsw)};
}

}  // namespace

OutputRingSize output_ring_size(std::uint32_t device_rate) {
    const std::uint64_t rate = std::max<std::uint32_t>(device_rate, 8000);
    const std::uint64_t fill = std::clamp<std::uint64_t>(rate * 85 / 1000, 2048, 24576);
    return {fill, std::max<std::uint64_t>(std::bit_ceil(4 * fill), 16384)};
}

LoopRegion loop_region_of(const MixSnapshot& s) {
    LoopRegion loop;
    if (!s.loop_enabled)
        return loop;
    if (s.play_range && s.play_range->start < s.play_range->end) {
        loop.start = s.play_range->start;
        loop.end = s.play_range->end;
    } else if (s.loop_range && s.loop_range->start < s.loop_range->end) {
        loop.start = s.loop_range->start;
        loop.end = s.loop_range->end;
    } else if (s.project_end != 0) {
        loop.start = 0;
        loop.end = s.project_end;
    } else {
        return loop;
    }
    loop.active = true;
    loop.length = std::max<std::uint64_t>(loop.end - loop.start, 1);
    return loop;
}

MixerState::MixerState(MixerStartup startup)
    : shared_(std::move(startup.shared)),
      snapshot_cell_(std::move(startup.snapshot_cell)),
      au_registry_(std::move(startup.au_registry)),
      producer_(std::move(startup.producer)),
      target_fill_(startup.target_fill),
      device_rate_(std::max<std::uint32_t>(startup.device_rate, 8000)),
      block_len_(device_rate_ >= 96000 ? 1024 : 512),
      master_(48000.0f),
      workers_(startup.audio_workers),
      read_ahead_(shared_, snapshot_cell_) {
    queue_.reserve(2 * kQueueReserveFrames);
    staged_.reserve(block_len_);
    for (auto* buffer : {&mix_l_, &mix_r_, &master_l_, &master_r_})
        buffer->assign(kMixBlockFrames, 0.0f);
    interleaved_.assign(2 * kMixBlockFrames, 0.0f);
    converted_.reserve(2 * kQueueReserveFrames);
    tasks_.reserve(kTaskReserve);
    insert_scratch_.reserve(16);
}

MixerState::~MixerState() = default;

bool MixerState::wait_for_wake(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->wake_lock);
    // Tested under the lock: a waker stores first and then notifies under it, so
    // a change is either seen here or its notification ends the wait. (Play on
    // a suspended device is no reason to stop waiting: nothing is played.)
    if ((shared_->playing.load(kAcquire) && !shared_->output_suspended.load(kAcquire)) ||
        shared_->shutdown.load(kAcquire) ||
        shared_->meter_reset_counter.load(kAcquire) != reset_counter_seen_)
        return true;
    shared_->wake.wait_for(lock, timeout);
    return false;
}

void MixerState::run() {
    for (;;) {
        if (shared_->shutdown.load(kAcquire))
            break;
        bool reset_now = false;
        const std::uint64_t counter = shared_->meter_reset_counter.load(kAcquire);
        if (counter != reset_counter_seen_) {
            meters_.reset();
            reset_counter_seen_ = counter;
            reset_now = true;
        }
        // A suspended device takes no audio: the ring stays as it is, and the
        // meters fall as when stopped until it resumes.
        const bool suspended = shared_->output_suspended.load(kAcquire);
        if (shared_->playing.load(kAcquire) && !suspended) {
            const bool measure = shared_->measure_mixer_passes.load(kRelaxed);
            const ThreadCounters before = measure ? thread_counters() : ThreadCounters{};
            const auto started = std::chrono::steady_clock::now();
            if (playing_pass() == PassOutcome::Waiting) {
                constexpr auto kNap = std::chrono::milliseconds(1);
                const auto asleep = std::chrono::steady_clock::now();
                std::this_thread::sleep_for(kNap);
                const auto over = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now() - asleep - kNap)
                                      .count();
                std::uint64_t worst = shared_->longest_mixer_oversleep_ns.load(kRelaxed);
                const auto late = static_cast<std::uint64_t>(std::max<std::int64_t>(over, 0));
                while (late > worst && !shared_->longest_mixer_oversleep_ns.compare_exchange_weak(
                                           worst, late, kRelaxed)) {
                }
                continue;
            }
            const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
            const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(took, 0));
            std::uint64_t longest = shared_->longest_mixer_pass_ns.load(kRelaxed);
            while (ns > longest &&
                   !shared_->longest_mixer_pass_ns.compare_exchange_weak(longest, ns, kRelaxed)) {
            }
            if (ns > longest) {
                // The record of what the longest pass did.
                const ThreadCounters after = measure ? thread_counters() : ThreadCounters{};
                EngineShared& s = *shared_;
                s.longest_pass_blocks.store(notes_.blocks, kRelaxed);
                s.longest_pass_tracks.store(notes_.tracks, kRelaxed);
                s.longest_pass_tracks_on_mixer.store(notes_.tracks_here, kRelaxed);
                s.longest_pass_new_generation.store(notes_.new_generation, kRelaxed);
                s.longest_pass_new_snapshot.store(notes_.new_snapshot, kRelaxed);
                s.longest_pass_worker_wait_ns.store(notes_.worker_wait_ns, kRelaxed);
                s.longest_pass_page_faults.store(after.faults - before.faults, kRelaxed);
                s.longest_pass_disk_faults.store(after.disk_faults - before.disk_faults, kRelaxed);
                s.longest_pass_preemptions.store(after.preemptions - before.preemptions, kRelaxed);
            }
            continue;
        }
        if (resting_ && !reset_now) {
            // The stream's callbacks may not wake the mixer, so the end of a
            // suspension is looked for every 16 ms.
            wait_for_wake(suspended ? std::chrono::milliseconds(16) : std::chrono::seconds(1));
            continue;
        }
        bool at_rest = meters_.decay_stopped(analyzer_, *shared_);
        // While the device is suspended no output callback lets the output
        // meters fall: the mixer does.
        if (suspended)
            at_rest = decay_output_meters(*shared_) && at_rest;
        if (at_rest) {
            resting_ = true;
        } else {
            // The 16 ms between decay steps end early when play, a meter reset
            // or shutdown arrives, so starting play never waits for a step.
            wait_for_wake(std::chrono::milliseconds(16));
            resting_ = false;
        }
    }
}

void MixerState::start_generation(std::uint64_t generation, const MixSnapshot& snapshot) noexcept {
    const std::uint64_t from = shared_->render_from.load(kAcquire);
    render_pos_ = from;
    ring_pos_ = static_cast<double>(from);
    last_frame_pos_ = from;
    queue_.clear();
    queue_head_ = 0;
    fade_left_ = kFadeInFrames;
    if (out_resampler_)
        out_resampler_->reset();
    // Nothing from before the jump may be heard: every tail, delay line and
    // detector starts from silence; settings and coefficients stay. A chain
    // that has not run yet (or a later snapshot brings) is as new. The chains
    // are independent: the workers clear them side by side.
    const auto& chains = snapshot.chains;
    auto reset_chain = [&chains](std::size_t i) noexcept {
        LiveTrackChain* chain = chains[i].get();
        if (chain == nullptr || !chain->ran)
            return;
        chain->strip.reset_signal_state();
        if (chain->pdc)
            chain->pdc->reset();
        chain->ran = false;
    };
    workers_.run(chains.size(), reset_chain);
    master_.reset();
    reset_live_inserts();
    current_generation_ = generation;
    pushed_in_generation_ = 0;
    generation_ended_ = false;
}

void MixerState::compact_queue() noexcept {
    if (queue_head_ == 0)
        return;
    const std::size_t left = queue_.size() - queue_head_;
    std::memmove(queue_.data(), queue_.data() + queue_head_, left * sizeof(float));
    queue_.resize(left);
    queue_head_ = 0;
}

void MixerState::follow_rates(std::uint32_t project_rate) {
    if (project_rate == project_rate_seen_ && device_rate_ == device_rate_seen_)
        return;
    project_rate_seen_ = project_rate;
    device_rate_seen_ = device_rate_;
    queue_.clear();
    queue_head_ = 0;
    if (project_rate != device_rate_)
        out_resampler_.emplace(2, project_rate, device_rate_, kMixBlockFrames,
                               dsp::ResamplerMode::Realtime);
    else
        out_resampler_.reset();
}

MixerState::PassOutcome MixerState::playing_pass() {
    resting_ = false;
    notes_ = PassNotes{};

    // 1. A new seek generation resets everything and starts at `render_from`.
    // The snapshot's reference keeps it whole even if the interface replaces it
    // meanwhile (it is freed on the interface thread, never here).
    MixSnapshotRef snapshot;
    const std::uint64_t generation = shared_->seek_generation.load(kAcquire);
    if (generation != current_generation_) {
        snapshot = snapshot_cell_->load();
        start_generation(generation, *snapshot);
        notes_.new_generation = true;
    }
    if (generation_ended_)
        return PassOutcome::Waiting;

    // 2. Ring room. Frames of older generations still queued are not fill: the
    // callback drops them, so they must not hold back the new generation.
    const std::uint64_t queued = producer_.len();
    const std::uint64_t fill = std::min(queued, pushed_in_generation_);
    const std::uint64_t free = producer_.capacity() - queued;
    if (fill >= target_fill_ || free == 0)
        return PassOutcome::Waiting;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block_len_, free));

    // 3. This pass's snapshot.
    if (!snapshot)
        snapshot = snapshot_cell_->load();
    const auto snapshot_id = reinterpret_cast<std::uintptr_t>(snapshot.get());
    notes_.new_snapshot = snapshot_id != last_snapshot_id_;
    last_snapshot_id_ = snapshot_id;
    PassValues pass;
    pass.snapshot = snapshot.get();
    pass.meter_track_id = shared_->meter_track_id.load(kRelaxed);
    pass.spectrum_from_master = shared_->spectrum_from_master.load(kRelaxed);
    staged_.clear();

    // 4. Rates.
    pass.rate = std::max<std::uint32_t>(snapshot->sample_rate, 8000);
    pass.rate_f = static_cast<float>(pass.rate);
    follow_rates(pass.rate);

    // 5, 6. Loop region and per-pass values.
    pass.loop = loop_region_of(*snapshot);
    pass.master_gain = dsp::db_to_gain(snapshot->master_gain_db);

    // 7. Render until n device frames are waiting.
    compact_queue();
    while ((queue_.size() - queue_head_) / 2 < n)
        render_block(pass);

    // Where play ends: the last frame of the range (or of the project's tail)
    // leaves the chain `chain_latency_` frames late, so render that much more
    // before the last frame; the frame that reaches it is the last one queued.
    std::optional<std::uint64_t> end_base;
    if (!pass.loop.active) {
        if (snapshot->play_range)
            end_base = snapshot->play_range->end;
        else if (snapshot->project_end != 0)
            end_base = base::sat_add(snapshot->project_end, pass.rate / 6);
    }
    const std::uint64_t last_target = end_base ? base::sat_add(*end_base, chain_latency_) - 1 : 0;

    // 8. Hand n frames over: soft clip after the conversion, fade in after a jump,
    // stamp position and generation.
    const double step = static_cast<double>(pass.rate) / static_cast<double>(device_rate_);
    bool ended = false;
    std::size_t taken = 0;
    const float* q = queue_.data() + queue_head_;
    while (taken < n) {
        float l = core::soft_clip(q[2 * taken]);
        float r = core::soft_clip(q[2 * taken + 1]);
        ++taken;
        if (fade_left_ > 0) {
            const float f =
                1.0f - static_cast<float>(fade_left_) / static_cast<float>(kFadeInFrames);
            l *= f;
            r *= f;
            --fade_left_;
        }
        last_frame_pos_ = static_cast<std::uint64_t>(ring_pos_);
        staged_.push_back({last_frame_pos_, current_generation_, l, r});
        if (end_base && last_frame_pos_ >= last_target) {
            ended = true;
            break;
        }
        ring_pos_ += step;
        if (pass.loop.active && ring_pos_ >= static_cast<double>(pass.loop.end)) {
            ring_pos_ = static_cast<double>(pass.loop.start) +
                        std::fmod(ring_pos_ - static_cast<double>(pass.loop.start),
                                  static_cast<double>(pass.loop.length));
        }
    }
    queue_head_ += 2 * taken;
    if (queue_head_ == queue_.size()) {
        queue_.clear();
        queue_head_ = 0;
    }

    // 9. The end is published before the frames that hold it are visible, so the
    // callback knows the last frame when it plays it.
    if (ended) {
        shared_->end_frame_position.store(last_frame_pos_, kRelaxed);
        shared_->end_position.store(
            snapshot->play_range ? snapshot->play_range->end : snapshot->project_end, kRelaxed);
        shared_->end_generation.store(current_generation_, kRelease);
        generation_ended_ = true;
    }

    // 10, 11. Meters, then the frames (one release store of the ring's tail).
    meters_.publish(analyzer_, readings_, *shared_);
    read_ahead_.follow(current_generation_, render_pos_);
    const std::size_t pushed = producer_.push_slice(staged_);
    pushed_in_generation_ += pushed;
    return PassOutcome::Pushed;
}

void mixer_thread_main(MixerStartup startup) {
    auto state = std::make_unique<MixerState>(std::move(startup));
    state->run();
}

tl::expected<std::thread, std::string> spawn_mixer_thread(MixerStartup startup) {
    try {
        return std::thread([s = std::move(startup)]() mutable {
            base::set_current_thread_name(kMixerThreadName);
            (void)raise_current_audio_thread(AudioThreadRole::Mixing);
            mixer_thread_main(std::move(s));
        });
    } catch (const std::system_error& e) {
        return tl::unexpected(std::string(e.what()));
    }
}

}  // namespace quillet::engine
