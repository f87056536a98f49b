// The live mix's processing state of one track: its channel strip, its delay
// line, the plug-in instances it ran and its block of audio.
//
// Who touches it: `build_mix_snapshot` makes one on the interface thread for a
// track it has not published before (so a strip is never built, and its memory
// never first touched, during a mixer pass) and hands it on from snapshot to
// snapshot while the track stays. During a block the mixer thread prepares it,
// then one thread (the mixer or an audio worker) renders the track into it, and
// the mixer reads the result once all tracks are done. It is freed with the last
// snapshot that holds it, on the interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillet/core/track.hpp"
#include "quillet/dsp/channel_strip.hpp"
#include "quillet/dsp/pdc_delay.hpp"
#include "quillet/settings/noise_profile.hpp"

namespace quillet::au {
class AuInstance;
}

namespace quillet::engine {

inline constexpr std::size_t kMixBlockFrames = 512;

// The plug-in instances of one insert chain as a block runs them, and their
// latency in frames. Kept from block to block: when the registry is busy, the
// block runs what the previous one ran.
struct LiveInserts {
    LiveInserts() { instances.reserve(8); }
    std::vector<std::shared_ptr<au::AuInstance>> instances;
    std::uint64_t latency = 0;
};

struct LiveTrackChain {
    // A strip at `rate` with the track's settings and the project's noise
    // profile: every buffer the settings need exists.
    LiveTrackChain(const core::Track& track, settings::SharedNoiseProfile profile, float rate);

    dsp::ChannelStrip strip;
    // Present while the mix compensates a latency.
    std::optional<dsp::PdcDelay> pdc;
    LiveInserts inserts;
    // The track's own processing delay in this block (strip and inserts).
    std::uint64_t latency = 0;
    // It has processed audio since it was made or last cleared. A jump clears
    // only such chains: one that never ran keeps the state a new strip has,
    // which is where the offline mix starts too.
    bool ran = false;
    // This block of the track, after automation, before gain and pan.
    alignas(64) std::array<float, kMixBlockFrames> left{};
    alignas(64) std::array<float, kMixBlockFrames> right{};
};

}  // namespace quillet::engine
