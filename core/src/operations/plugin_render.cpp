// Printing one track's plug-in inserts into its audio: the track's clips over
// the stretch go through offline instances of its enabled inserts, in chain
// order, and come back as one new clip of the same length.
//
// The offline instances belong to this call alone and never meet the live
// registry; they are torn down before the call returns, on every path. Only
// the clips (gain and fades) and the inserts are rendered: a plug-in's latency
// stays inside the new clip and nothing past the stretch (a reverb's tail) is
// kept. The slots that were rendered are bypassed afterwards.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "assets/large_float_buffer.hpp"
#include "operations/operation_stretch.hpp"
#include "operations/stretch_replacement.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/offline_mix.hpp"
#include "quillet/core/project.hpp"
#include "quillet/native/au_host.hpp"

namespace quillet::core {
namespace {

// The instances of one render, destroyed (each under its lock) when it ends,
// whichever way it ends.
struct OfflineChain {
    OfflineInserts inserts;

    ~OfflineChain() { destroy_offline_au_instances(inserts); }
};

CoreResult<AssetRef> rendered_asset(const Track& track, std::uint64_t a, std::size_t frames,
                                    OfflineInserts& inserts, std::uint32_t sample_rate) {
    LargeFloatBuffer left(frames);
    LargeFloatBuffer right(frames);
    render_clips(track.clips, a, left.span(), right.span());
    // The whole stretch through each instance in turn, one call each; the
    // instance cuts it into the slices its plug-in accepts.
    process_offline_inserts(inserts, left.span(), right.span(), sample_rate);
    // Named after the platform's plug-in format ("Voice (LV2)"). Clips of
    // stored projects keep whatever name they were saved with.
    return Asset::from_stereo_samples(fmt::format("{} ({})", track.name, native::kPluginFormatName),
                                      sample_rate, left.span(), right.span());
}

}  // namespace

CoreResult<void> Project::render_audio_units(std::uint64_t track_id) {
    const auto stretch = operation_stretch(*this);
    if (!stretch)
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));
    const std::uint64_t a = stretch->start;
    const std::uint64_t b = stretch->end;
    const auto index = tracks.index_of(track_id);
    if (!index)
        return tl::unexpected(CoreError::invalid_edit("Không tìm thấy track.")
                                  .with_cause(CoreErrorCause::TrackNotFound));

    // The instances start from the state saved in the slots.
    std::vector<std::uint64_t> rendered_slots;
    OfflineChain chain{
        create_offline_inserts(tracks[*index].fx.au_plugins, sample_rate, &rendered_slots)};
    if (chain.inserts.empty()) {
        return tl::unexpected(
            CoreError::invalid_edit("Track chưa có Audio Unit nào đang bật để Render.")
                .with_cause(CoreErrorCause::NoPluginToRender));
    }
    const Track& track = tracks[*index];
    if (!has_clip_in(track, a, b))
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));

    // The new sample file before any change: a failure leaves the project and
    // both history stacks as they were.
    CoreResult<AssetRef> asset = [&]() -> CoreResult<AssetRef> {
        try {
            return rendered_asset(track, a, static_cast<std::size_t>(stretch->length()),
                                  chain.inserts, sample_rate);
        } catch (const std::bad_alloc&) {
            return tl::unexpected(CoreError::io_errno(ENOMEM));
        }
    }();
    if (!asset)
        return tl::unexpected(asset.error());

    push_undo();
    Track& printed = tracks.edit(*index);
    replace_stretch_clips(printed.clips, a, b, std::move(*asset));
    // The new clip carries the effect: the slots that made it are bypassed, or
    // playback would apply them a second time. In the same undo entry, so one
    // Undo brings back both the audio and the chain.
    for (settings::AuPluginSlot& slot : printed.fx.au_plugins) {
        if (std::find(rendered_slots.begin(), rendered_slots.end(), slot.id) !=
            rendered_slots.end())
            slot.enabled = false;
    }
    mark_changed();
    return {};
}

}  // namespace quillet::core
