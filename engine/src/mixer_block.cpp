// Rendering one 512-frame block of the mix on the mixer thread: every audible
// track through its clips, strip, plug-in inserts, delay compensation,
// automation, gain and pan; the sum through the master chain and the soft clip;
// the meters; the conversion to the device rate.
#include <algorithm>
#include <cmath>

#include "mixer_state.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/mix_rules.hpp"
#include "quillet/dsp/level.hpp"

namespace quillet::engine {

namespace {

// Calls fn(position, offset, count) for each stretch of the block that runs
// without a wrap: the whole block without a loop, else pieces that end at the
// loop end and continue at its start.
template <class Fn>
void for_each_piece(const LoopRegion& loop, std::uint64_t block_start, std::size_t frames,
                    Fn&& fn) {
    if (!loop.active) {
        fn(block_start, std::size_t{0}, frames);
        return;
    }
    std::uint64_t pos = block_start;
    std::size_t done = 0;
    while (done < frames) {
        const std::uint64_t to_end = pos < loop.end ? loop.end - pos : 1;
        const std::size_t k =
            static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, to_end));
        fn(pos, done, k);
        done += k;
        pos = pos + k < loop.end ? pos + k : loop.start;
    }
}

}  // namespace

void MixerState::render_track(const TrackTask& task, const BlockValues& block) noexcept {
    const core::Track& track = *task.track;
    LiveTrackChain& chain = *task.chain;
    const PassValues& pass = *block.pass;
    const std::span<float> l(chain.left.data(), kMixBlockFrames);
    const std::span<float> r(chain.right.data(), kMixBlockFrames);
    chain.ran = true;

    for_each_piece(pass.loop, block.block_start, kMixBlockFrames,
                   [&](std::uint64_t pos, std::size_t offset, std::size_t count) {
                       core::render_clips(track.clips, pos, l.subspan(offset, count),
                                          r.subspan(offset, count));
                   });
    chain.strip.process(l, r);
    run_inserts(chain.inserts, l, r, pass.rate);
    if (block.max_latency > 0 && chain.pdc)
        chain.pdc->process(l, r, kMixBlockFrames);
    if (!track.volume_automation.empty()) {
        for_each_piece(pass.loop, block.block_start, kMixBlockFrames,
                       [&](std::uint64_t pos, std::size_t offset, std::size_t count) {
                           core::apply_volume_automation(track.volume_automation, pos,
                                                         l.data() + offset, r.data() + offset,
                                                         count);
                       });
    }
}

void MixerState::render_block(const PassValues& pass) {
    const MixSnapshot& s = *pass.snapshot;
    const float rate_f = pass.rate_f;
    const std::size_t track_count = std::min(s.tracks.size(), s.chains.size());
    ++notes_.blocks;

    bool any_solo = false;
    for (const core::Track& t : s.tracks)
        any_solo = any_solo || t.solo;
    const auto audible = [any_solo](const core::Track& t) { return any_solo ? t.solo : !t.muted; };

    const std::uint64_t block_start =
        pass.loop.active && render_pos_ >= pass.loop.end ? pass.loop.start : render_pos_;
    meters_.follow_rate(analyzer_, rate_f);
    readings_.track_gr = 0.0f;

    // Settings and latency of every track, audible or not, on this thread:
    // settings reach silent strips too, so they are current the moment the
    // track is heard.
    tasks_.clear();
    std::uint64_t max_latency = 0;
    for (std::size_t i = 0; i < track_count; ++i) {
        const core::Track& track = s.tracks[i];
        LiveTrackChain& chain = *s.chains[i];
        if (chain.strip.noise_reduction.profile() != s.noise_profile)
            chain.strip.noise_reduction.set_profile(s.noise_profile);
        chain.strip.set_params(track.fx, rate_f);
        chain.latency = chain.strip.latency_frames();
        if (!audible(track)) {
            // Its plug-ins are neither run nor counted while it is not heard.
            chain.inserts.instances.clear();
            chain.inserts.latency = 0;
            continue;
        }
        refresh_inserts(track.fx.au_plugins, chain.inserts, pass.rate);
        chain.latency += chain.inserts.latency;
        max_latency = std::max(max_latency, chain.latency);
        tasks_.push_back({&track, &chain});
    }
    // Delay lines exist while the mix compensates a latency: each audible
    // track is held back to the slowest one.
    std::size_t pdc_lines = 0;
    for (std::size_t i = 0; i < track_count; ++i) {
        LiveTrackChain& chain = *s.chains[i];
        if (max_latency == 0) {
            chain.pdc.reset();
        } else if (audible(s.tracks[i])) {
            if (!chain.pdc)
                chain.pdc.emplace();
            chain.pdc->set_delay(
                static_cast<std::size_t>(max_latency - std::min(max_latency, chain.latency)));
        }
        pdc_lines += chain.pdc ? 1 : 0;
    }
    chain_count_ = track_count;
    pdc_line_count_ = pdc_lines;

    // The audible tracks, each whole on one thread, all at once.
    const BlockValues block{&pass, block_start, max_latency};
    auto render = [this, &block](std::size_t k) noexcept { render_track(tasks_[k], block); };
    workers_.run(tasks_.size(), render);
    notes_.worker_wait_ns += workers_.last_wait_ns();
    notes_.tracks += static_cast<std::uint32_t>(tasks_.size());
    notes_.tracks_here += static_cast<std::uint32_t>(workers_.last_tasks_run_here());

    // The sum in track order, whatever thread rendered which track.
    std::fill(mix_l_.begin(), mix_l_.end(), 0.0f);
    std::fill(mix_r_.begin(), mix_r_.end(), 0.0f);
    bool track_analyzed = false;
    for (const TrackTask& task : tasks_) {
        const core::Track& track = *task.track;
        LiveTrackChain& chain = *task.chain;
        if (track.id == pass.meter_track_id) {
            readings_.track_gr = chain.strip.compressor.gain_reduction_db();
            if (!pass.spectrum_from_master) {
                analyzer_.process(std::span<const float>(chain.left.data(), kMixBlockFrames),
                                  std::span<const float>(chain.right.data(), kMixBlockFrames));
                track_analyzed = true;
            }
        }
        const core::StereoGains g = core::track_gains(track.gain_db, track.pan);
        const float gl = g.left;
        const float gr = g.right;
        const float* tl = chain.left.data();
        const float* tr = chain.right.data();
#pragma omp simd
        for (std::size_t j = 0; j < kMixBlockFrames; ++j) {
            mix_l_[j] += gl * tl[j];
            mix_r_[j] += gr * tr[j];
        }
    }

    // Master chain.
    std::span<float> ml(master_l_.data(), kMixBlockFrames);
    std::span<float> mr(master_r_.data(), kMixBlockFrames);
#pragma omp simd
    for (std::size_t j = 0; j < kMixBlockFrames; ++j) {
        master_l_[j] = pass.master_gain * mix_l_[j];
        master_r_[j] = pass.master_gain * mix_r_[j];
    }
    master_.update(s.master_fx, rate_f);
    master_.eq.process(ml, mr);
    master_.compressor.process(ml, mr);
    refresh_inserts(s.master_fx.au_plugins, master_inserts_, pass.rate);
    run_inserts(master_inserts_, ml, mr, pass.rate);
    master_.limiter.process(ml, mr);
    core::soft_clip_in_place(master_l_.data(), master_r_.data(), kMixBlockFrames);

    readings_.master_comp_gr = master_.compressor.gain_reduction_db();
    readings_.limiter_gr = master_.limiter.gain_reduction_db();
    chain_latency_ = max_latency + master_inserts_.latency + master_.limiter.latency_frames();
    readings_.latency_ms =
        static_cast<float>(static_cast<double>(chain_latency_) * 1000.0 / pass.rate);
    meters_.measure(ml, mr);
    if (!track_analyzed)
        analyzer_.process(ml, mr);
    if (s.master_fx.mono_monitor) {
        for (std::size_t j = 0; j < kMixBlockFrames; ++j) {
            const float m = 0.5f * (master_l_[j] + master_r_[j]);
            master_l_[j] = m;
            master_r_[j] = m;
        }
    }

    render_pos_ = block_start + kMixBlockFrames;
    if (pass.loop.active && render_pos_ >= pass.loop.end)
        render_pos_ = pass.loop.start + (render_pos_ - pass.loop.start) % pass.loop.length;
    append_to_queue();
}

void MixerState::append_to_queue() {
    for (std::size_t j = 0; j < kMixBlockFrames; ++j) {
        interleaved_[2 * j] = master_l_[j];
        interleaved_[2 * j + 1] = master_r_[j];
    }
    if (!out_resampler_) {
        queue_.insert(queue_.end(), interleaved_.begin(), interleaved_.end());
        return;
    }
    out_resampler_->process(interleaved_, converted_);
    queue_.insert(queue_.end(), converted_.begin(), converted_.end());
}

}  // namespace quillet::engine
