/*
 * Renders a project offline, either as the whole mix or one track at a time. MixRenderContext
 * holds its own Project and builds, for each track, a chain of channel strip, plug-in inserts and
 * delay compensation, plus the master bus. render_mix_block has render_tracks_ahead fill each
 * audible chain's buffer ahead of the request, then sums the buffers with track gain and pan and
 * runs the master stages. MixRenderCursor renders and discards the preroll before handing out
 * blocks. TrackRenderContext with render_track_block renders one track with no delay compensation
 * and no master bus.
 */
#include "quillet/core/offline_mix.hpp"

#include <algorithm>

#include "quillet/base/numeric.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/mix_rules.hpp"
#include "quillet/dsp/level.hpp"

namespace quillet::core {
namespace {

bool audible(const Track& track, bool any_solo) {
    // With a solo anywhere only soloed tracks are heard, muted or not.
    return any_solo ? track.solo : !track.muted;
}

// Only grows, filling new frames with zeros; frames already there are kept.
void grow(std::vector<float>& buffer, std::size_t n) {
    if (buffer.size() < n)
        buffer.resize(n, 0.0f);
}

// The strip of a track at the render's rate, with the project's noise profile.
void configure_strip(dsp::ChannelStrip& strip, const Project& project,
                     const settings::TrackFxConfig& fx) {
    strip.noise_reduction.set_profile(project.noise_profile);
    strip.set_params(fx, static_cast<float>(project.sample_rate));
}

}  // namespace

OfflineTrackChain::~OfflineTrackChain() {
    destroy_offline_au_instances(inserts);
}

MixRenderContext::MixRenderContext(Project source, std::uint64_t end)
    : render_end(end),
      project(std::move(source)),
      sample_rate(project.sample_rate),
      master_bus(static_cast<float>(project.sample_rate)) {
    const auto rate = static_cast<float>(sample_rate);
    any_solo = std::any_of(project.tracks.begin(), project.tracks.end(),
                           [](const Track& t) { return t.solo; });
    master_gain = dsp::db_to_gain(project.master_gain_db);

    std::uint64_t slowest = 0;
    chains.reserve(project.tracks.size());
    for (const Track& track : project.tracks) {
        auto chain = std::make_unique<OfflineTrackChain>(rate);
        configure_strip(chain->strip, project, track.fx);
        chain->inserts = create_offline_inserts(track.fx.au_plugins, sample_rate);
        // A chain's latency is its strip plus its inserts. The slowest audible chain sets the
        // delay every other chain is padded to.
        chain->latency = base::sat_add(chain->strip.latency_frames(),
                                       offline_inserts_latency(chain->inserts, sample_rate));
        chain->audible = audible(track, any_solo);
        if (chain->audible)
            slowest = std::max(slowest, chain->latency);
        if (chain->audible) {
            // Only audible chains get buffers; the render and the sum skip the others.
            chain->left.assign(kMixAheadBlocks * kMixBlockFrames, 0.0f);
            chain->right.assign(kMixAheadBlocks * kMixBlockFrames, 0.0f);
        }
        chains.push_back(std::move(chain));
    }
    for (auto& chain : chains)
        chain->pdc.set_delay(static_cast<std::size_t>(base::sat_sub(slowest, chain->latency)));

    master_bus.update(project.master_fx, rate);
    master_inserts = create_offline_inserts(project.master_fx.au_plugins, sample_rate);
    // Volume automation runs after delay compensation, so it is read this many frames earlier to
    // stay on the delayed audio.
    automation_offset = slowest;
    // The total delay from timeline to output: limiter, slowest track and master inserts.
    preroll_frames = base::sat_add(base::sat_add(master_bus.limiter.latency_frames(), slowest),
                                   offline_inserts_latency(master_inserts, sample_rate));
}

MixRenderContext::~MixRenderContext() {
    destroy_offline_au_instances(master_inserts);
    // Master inserts are destroyed first, then the chains, each of whose destructors destroys its
    // own inserts.
    chains.clear();
}

namespace {

// Runs track `i`'s chain over timeline frames [from, from + frames) in steps of
// one block, appending to its buffers at `offset`.
void render_track_ahead(MixRenderContext& context, std::size_t i, std::uint64_t from,
                        std::size_t offset, std::size_t frames) {
    OfflineTrackChain& chain = *context.chains[i];
    const Track& track = context.project.tracks[i];
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kMixBlockFrames, frames - done);
        const std::uint64_t a = from + done;
        const std::span<float> l(chain.left.data() + offset + done, n);
        const std::span<float> r(chain.right.data() + offset + done, n);
        // Past the range end the chain gets silence, so tails and delayed audio
        // still come out.
        const std::size_t with_clips = static_cast<std::size_t>(
            std::min<std::uint64_t>(base::sat_sub(context.render_end, a), n));
        // Example: render_end 1000, a = 900, n = 256. Clips fill 100 frames and the other 156 are
        // zeroed, but all 256 still go through the strip and inserts.
        render_clips(track.clips, a, l.first(with_clips), r.first(with_clips));
        std::fill(l.begin() + static_cast<std::ptrdiff_t>(with_clips), l.end(), 0.0f);
        std::fill(r.begin() + static_cast<std::ptrdiff_t>(with_clips), r.end(), 0.0f);
        chain.strip.process(l, r);
        process_offline_inserts(chain.inserts, l, r, context.sample_rate);
        if (chain.pdc.delay() != 0)
            chain.pdc.process(l, r, n);
        // Clamped at 0 while a is still inside the compensation delay.
        apply_volume_automation(track.volume_automation,
                                base::sat_sub(a, context.automation_offset), l.data(), r.data(), n);
        done += n;
    }
}

// Makes every audible track's audio of [start, start + n) available ahead.
void render_tracks_ahead(MixRenderContext& context, std::uint64_t start, std::size_t n) {
    const std::size_t count = std::min(context.project.tracks.size(), context.chains.size());
    // The chain buffers hold the timeline range [ahead_start, have_end), starting at buffer index
    // 0.
    const std::uint64_t have_end = context.ahead_start + context.ahead_frames;
    const std::uint64_t need_end = base::sat_add(start, n);
    if (start >= context.ahead_start && need_end <= have_end)
        return;

    // Keep what is still wanted (requests follow each other), else begin anew
    // where asked: the chains carry on from their state either way.
    std::size_t kept = 0;
    std::uint64_t from = start;
    // Example: held [0, 4096), asked for [3072, 5120). Then kept = 1024 and skip = 3072, so frames
    // 3072 to 4095 move to the buffer front and rendering resumes at 4096. A request before
    // ahead_start or past have_end keeps nothing.
    if (start >= context.ahead_start && start <= have_end) {
        kept = static_cast<std::size_t>(have_end - start);
        from = have_end;
    }
    const std::size_t skip = static_cast<std::size_t>(start - std::min(start, context.ahead_start));
    const std::size_t capacity = std::max(kMixAheadBlocks * kMixBlockFrames, 2 * n);
    // Render ahead as far as the buffers hold, but not past the frames the
    // render will ever be asked for.
    const std::uint64_t stream_end =
        std::max(need_end, base::sat_add(context.render_end, context.preroll_frames));
    // need_end - from wins when the space left in the buffers is smaller than the request.
    const std::size_t frames = static_cast<std::size_t>(std::max<std::uint64_t>(
        need_end - from, std::min<std::uint64_t>(capacity - kept, stream_end - from)));

    for (std::size_t i = 0; i < count; ++i) {
        OfflineTrackChain& chain = *context.chains[i];
        if (!chain.audible)
            continue;
        grow(chain.left, kept + frames);
        grow(chain.right, kept + frames);
        // The move must happen before rendering, since rendering appends at index kept.
        if (kept > 0 && skip > 0) {
            std::copy_n(chain.left.data() + skip, kept, chain.left.data());
            std::copy_n(chain.right.data() + skip, kept, chain.right.data());
        }
    }
    auto render = [&](std::size_t i) {
        if (context.chains[i]->audible)
            render_track_ahead(context, i, from, kept, frames);
    };
    // Each task writes only its own chain and its buffers; the rest of the context is only read in
    // render_track_ahead.
    if (context.parallel_tracks && count > 1) {
        base::parallel_for_chunks(count, 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                render(i);
        });
    } else {
        for (std::size_t i = 0; i < count; ++i)
            render(i);
    }
    // The buffers now start at start, so after any render the offset in render_mix_block is 0.
    context.ahead_start = start;
    context.ahead_frames = kept + frames;
}

}  // namespace

void render_mix_block(MixRenderContext& context, std::uint64_t start, std::span<float> left,
                      std::span<float> right) {
    const std::size_t n = std::min(left.size(), right.size());
    std::fill_n(left.data(), n, 0.0f);
    std::fill_n(right.data(), n, 0.0f);
    const std::size_t count = std::min(context.project.tracks.size(), context.chains.size());
    render_tracks_ahead(context, start, n);
    // This is nonzero only when the early return kept an older ahead_start.
    const std::size_t offset = static_cast<std::size_t>(start - context.ahead_start);

    // The sum in track order, whatever order the tracks were rendered in.
    for (std::size_t i = 0; i < count; ++i) {
        const OfflineTrackChain& chain = *context.chains[i];
        if (!chain.audible)
            continue;
        const Track& track = context.project.tracks[i];
        // Pan attenuates only the far side. Example: pan 0.5 gives left g * cos(pi/4), about 0.707
        // g, and right g.
        const StereoGains gains = track_gains(track.gain_db, track.pan);
        const float* tl = chain.left.data() + offset;
        const float* tr = chain.right.data() + offset;
        float* out_l = left.data();
        float* out_r = right.data();
#pragma omp simd
        for (std::size_t j = 0; j < n; ++j) {
            out_l[j] += gains.left * tl[j];
            out_r[j] += gains.right * tr[j];
        }
    }

    const std::span<float> l(left.data(), n);
    const std::span<float> r(right.data(), n);
    const float master = context.master_gain;
#pragma omp simd
    for (std::size_t j = 0; j < n; ++j) {
        l[j] *= master;
        r[j] *= master;
    }
    context.master_bus.eq.process(l, r);
    context.master_bus.compressor.process(l, r);
    process_offline_inserts(context.master_inserts, l, r, context.sample_rate);
    context.master_bus.limiter.process(l, r);
    soft_clip_in_place(l.data(), r.data(), n);
}

void MixRenderCursor::next_block(std::span<float> left, std::span<float> right) {
    // Preroll blocks of at most one block each go to the discard buffers. They move position_
    // forward but never reach the caller.
    while (preroll_ > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(preroll_, kMixBlockFrames));
        grow(discard_left_, n);
        grow(discard_right_, n);
        render_mix_block(context_, position_, std::span(discard_left_.data(), n),
                         std::span(discard_right_.data(), n));
        position_ = base::sat_add(position_, n);
        preroll_ -= n;
    }
    const std::size_t n = std::min(left.size(), right.size());
    render_mix_block(context_, position_, left, right);
    // Advances by the frames actually rendered, which is the shorter span.
    position_ = base::sat_add(position_, n);
}

TrackRenderContext::TrackRenderContext(const Project& project, const Track& source)
    : track(source),
      strip(static_cast<float>(project.sample_rate)),
      sample_rate(project.sample_rate) {
    configure_strip(strip, project, track.fx);
    inserts = create_offline_inserts(track.fx.au_plugins, sample_rate);
    // Gain and pan are fixed once at construction.
    const StereoGains gains = track_gains(track.gain_db, track.pan);
    left_gain = gains.left;
    right_gain = gains.right;
}

TrackRenderContext::~TrackRenderContext() {
    destroy_offline_au_instances(inserts);
}

void render_track_block(TrackRenderContext& context, std::span<float> left,
                        std::span<float> right) {
    const std::size_t n = std::min(left.size(), right.size());
    const std::span<float> l = left.first(n);
    const std::span<float> r = right.first(n);
    render_clips(context.track.clips, context.position, l, r);
    context.strip.process(l, r);
    process_offline_inserts(context.inserts, l, r, context.sample_rate);
    // Automation is read at the render position itself, because no compensation delay shifts this
    // track's audio.
    apply_volume_automation(context.track.volume_automation, context.position, l.data(), r.data(),
                            n);
    for (std::size_t j = 0; j < n; ++j) {
        // Each sample is soft-clipped right after gain and pan, since a single-track render has no
        // master bus.
        l[j] = soft_clip(l[j] * context.left_gain);
        r[j] = soft_clip(r[j] * context.right_gain);
    }
    context.position = base::sat_add(context.position, n);
}

}  // namespace quillet::core
