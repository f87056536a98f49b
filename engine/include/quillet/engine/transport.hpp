// Transport on the interface thread: play, seek, pause, stop, meter reset, test
// chime, meter sources. Each does nothing without an engine. The stores and
// their order are those EngineShared documents: positions first, then the
// generation, then `playing`, and the mixer is woken last.
#pragma once

#include <cstdint>
#include <optional>

#include "quillet/engine/audio_system.hpp"

namespace quillet::engine {

// Plays from the playhead (a new generation starting there).
void play(AudioSystem& audio);
// Moves the playhead; playing continues from there, stopped only moves it.
void seek(AudioSystem& audio, std::uint64_t frame);
// Stops where the playhead is.
void pause(AudioSystem& audio);
// Stops, rewinds to 0 and resets the meters.
void stop_transport(AudioSystem& audio);
void reset_meters(AudioSystem& audio);
// The output callback plays the left-then-right chime.
void play_test_sound(AudioSystem& audio);
// The metered track (none: 0) and whether the spectrum measures the master.
void set_meter_sources(AudioSystem& audio, std::optional<std::uint64_t> track_id,
                       bool analyse_master);

bool is_playing(const AudioSystem& audio);
// The engine's playhead, 0 without an engine.
std::uint64_t playhead(const AudioSystem& audio);

}  // namespace quillet::engine
