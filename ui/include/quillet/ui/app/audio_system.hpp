// The application record's audio slot is the engine's AudioSystem: the engine,
// the devices in use, the last device error, the input channel choice, the
// running recording and the plug-in registry. The interface-side operations
// that take the whole application record are in engine_actions.hpp.
#pragma once

#include "quillet/au/au_registry.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/recorder.hpp"

namespace quillet::ui {

// The name of the audio facility in the interface's texts.
using engine::AudioDeviceInfo;
using engine::AudioSystem;
using engine::InputChannelMode;
using engine::kAudioSystemName;

}  // namespace quillet::ui
