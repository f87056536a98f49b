// The project the live-mix cases play: tracks with every strip block enabled (a
// non-default EQ, a learned noise profile) and the whole master bus, and the
// timing of the mixer thread rendering it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quillet/core/project.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/spsc_ring.hpp"

namespace quillet::bench {

inline constexpr std::uint32_t kStripRate = 48000;
inline constexpr std::size_t kStripBlock = 512;
// One block's real time at 48 kHz, in milliseconds.
inline constexpr double kStripBlockMs = 1000.0 * kStripBlock / kStripRate;

// `tracks` tracks of speech-like material (a tone over a noise floor, each
// track's own pitch), `frames` long, every strip block on, at 48 kHz. With
// `tile_frames` non-zero each track repeats one asset of that length, so a long
// project does not hold a long asset per track; with `distinct_assets` non-zero
// the tracks share that many assets (track i plays asset i mod the count), so a
// project of a thousand tracks does not hold a thousand.
core::Project make_strip_project(std::size_t tracks, std::uint64_t frames,
                                 std::uint64_t tile_frames = 0, std::size_t distinct_assets = 0);

// Seconds the mixer thread of `engine` takes to put `frames` frames of a new
// generation, played from `from`, into the ring whose consumer is `consumer`.
// The ring must hold them all (this thread only counts them).
double time_mixer(engine::Engine& engine, engine::SpscRing<engine::RingFrame>::Consumer& consumer,
                  std::uint64_t from, std::size_t frames);

}  // namespace quillet::bench
