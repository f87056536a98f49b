// The device layer on the PulseAudio server (PipeWire desktops serve the same
// protocol), through libpulse's threaded main loop.
//
// - Names are the server's descriptions; `AudioDeviceInfo::id` keeps the sink or
//   source name that reopens the device.
// - Streams are pinned to their device (opening "the default" opens the current
//   default by its name), so the server never moves a stream silently; when the
//   device goes away the stream reports an error instead.
// - Streams run at the device's own rate and channel layout unless asked
//   otherwise. Output keeps 80 ms queued at the server, refilled in 10 ms
//   requests, and reports its delay with every buffer; input reads 10 ms
//   fragments with up to 2 s kept at the server (engine/README.md says why).
// - The server is found the usual way (PULSE_SERVER, then the session's socket);
//   no server is ever spawned. The connection is made on first use and made
//   again when it was lost.
#pragma once

#include <memory>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine {

std::unique_ptr<AudioHost> make_pulse_audio_host();

}  // namespace quillet::engine
