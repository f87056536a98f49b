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

void MixerState::render_track_clips(const core::Track& track, const PassValues& pass,
                                    std::uint64_t block_start) {
    std::span<float> l(track_l_.data(), kMixBlockFrames);
    std::span<float> r(track_r_.data(), kMixBlockFrames);
    for_each_piece(pass.loop, block_start, kMixBlockFrames,
                   [&](std::uint64_t pos, std::size_t offset, std::size_t count) {
                       core::render_clips(track.clips, pos, l.subspan(offset, count),
                                          r.subspan(offset, count));
                   });
}

void MixerState::apply_automation(const core::Track& track, const PassValues& pass,
                                  std::uint64_t block_start) noexcept {
    const auto& points = track.volume_automation;
    if (points.empty())
        return;
    float* l = track_l_.data();
    float* r = track_r_.data();
    for_each_piece(pass.loop, block_start, kMixBlockFrames,
                   [&](std::uint64_t pos, std::size_t offset, std::size_t count) {
                       core::apply_volume_automation(points, pos, l + offset, r + offset, count);
                   });
}

void MixerState::render_block(const PassValues& pass) {
    const MixSnapshot& s = *pass.snapshot;
    const float rate_f = pass.rate_f;
    const std::size_t track_count = s.tracks.size();

    bool any_solo = false;
    for (const core::Track& t : s.tracks)
        any_solo = any_solo || t.solo;
    const auto audible = [any_solo](const core::Track& t) { return any_solo ? t.solo : !t.muted; };

    std::fill(mix_l_.begin(), mix_l_.end(), 0.0f);
    std::fill(mix_r_.begin(), mix_r_.end(), 0.0f);
    const std::uint64_t block_start =
        pass.loop.active && render_pos_ >= pass.loop.end ? pass.loop.start : render_pos_;
    meters_.follow_rate(analyzer_, rate_f);
    readings_.track_gr = 0.0f;

    // Strip and latency pass over every track, audible or not: settings reach
    // silent strips too, so they are current the moment the track is heard.
    ++block_serial_;
    track_latency_.resize(track_count);
    track_chains_.resize(track_count);
    inserts_.clear();
    insert_first_.resize(track_count + 1);
    insert_count_.resize(track_count + 1);
    std::uint64_t max_latency = 0;
    for (std::size_t i = 0; i < track_count; ++i) {
        const core::Track& track = s.tracks[i];
        auto [it, added] = chains_.try_emplace(track.id);
        TrackChain& chain = it->second;
        if (added)
            chain.strip = std::make_unique<dsp::ChannelStrip>(rate_f);
        chain.seen_in_block = block_serial_;
        track_chains_[i] = &chain;
        if (chain.strip->noise_reduction.profile() != s.noise_profile)
            chain.strip->noise_reduction.set_profile(s.noise_profile);
        chain.strip->set_params(track.fx, rate_f);
        std::uint64_t latency = chain.strip->latency_frames();
        insert_first_[i] = inserts_.size();
        if (audible(track))
            latency += collect_inserts(track.fx.au_plugins, pass.rate);
        insert_count_[i] = inserts_.size() - insert_first_[i];
        track_latency_[i] = latency;
        if (audible(track))
            max_latency = std::max(max_latency, latency);
    }
    // Tracks gone from the snapshot take their strips and delay lines with them.
    std::erase_if(
        chains_, [this](const auto& entry) { return entry.second.seen_in_block != block_serial_; });
    if (max_latency == 0) {
        for (auto& [id, chain] : chains_)
            chain.pdc.reset();
    }

    bool track_analyzed = false;
    for (std::size_t i = 0; i < track_count; ++i) {
        const core::Track& track = s.tracks[i];
        if (!audible(track))
            continue;
        TrackChain& chain = *track_chains_[i];
        std::span<float> tl(track_l_.data(), kMixBlockFrames);
        std::span<float> tr(track_r_.data(), kMixBlockFrames);

        render_track_clips(track, pass, block_start);
        chain.strip->process(tl, tr);
        if (track.id == pass.meter_track_id)
            readings_.track_gr = chain.strip->compressor.gain_reduction_db();
        run_inserts(insert_first_[i], insert_count_[i], tl, tr, pass.rate);
        if (max_latency > 0) {
            if (!chain.pdc)
                chain.pdc.emplace();
            const std::uint64_t d = max_latency - std::min(max_latency, track_latency_[i]);
            chain.pdc->set_delay(static_cast<std::size_t>(d));
            chain.pdc->process(tl, tr, kMixBlockFrames);
        }
        apply_automation(track, pass, block_start);
        if (!pass.spectrum_from_master && track.id == pass.meter_track_id) {
            analyzer_.process(tl, tr);
            track_analyzed = true;
        }
        const core::StereoGains g = core::track_gains(track.gain_db, track.pan);
        const float gl = g.left;
        const float gr = g.right;
#pragma omp simd
        for (std::size_t j = 0; j < kMixBlockFrames; ++j) {
            mix_l_[j] += gl * track_l_[j];
            mix_r_[j] += gr * track_r_[j];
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
    insert_first_[track_count] = inserts_.size();
    const std::uint64_t master_au_latency = collect_inserts(s.master_fx.au_plugins, pass.rate);
    insert_count_[track_count] = inserts_.size() - insert_first_[track_count];
    run_inserts(insert_first_[track_count], insert_count_[track_count], ml, mr, pass.rate);
    master_.limiter.process(ml, mr);
    core::soft_clip_in_place(master_l_.data(), master_r_.data(), kMixBlockFrames);

    readings_.master_comp_gr = master_.compressor.gain_reduction_db();
    readings_.limiter_gr = master_.limiter.gain_reduction_db();
    chain_latency_ = max_latency + master_au_latency + master_.limiter.latency_frames();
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
    // The plug-in references of the block go now; the registry keeps the last ones.
    inserts_.clear();

    render_pos_ = block_start + kMixBlockFrames;
    if (pass.loop.active && render_pos_ >= pass.loop.end)
        render_pos_ = pass.loop.start + (render_pos_ - pass.loop.start) % pass.loop.length;
    append_to_queue(pass);
}

void MixerState::append_to_queue(const PassValues&) {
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
