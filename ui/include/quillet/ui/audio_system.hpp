// The application record's audio slot and the interface side of the engine.
//
// The output engine (device layer on the sound server, mixer thread, transport,
// recording) is built elsewhere; until it is, the program behaves as on a
// machine without an output device: no engine, projects at 48000 Hz, and the
// start-up status names the failure. The functions of engine_hooks.hpp are the
// points where the engine plugs in; everything that calls them stays as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/au/au_registry.hpp"

namespace quillet::ui {

// The name of the audio facility in the interface's texts (the design's texts
// name CoreAudio; on Linux the program talks to the sound server).
inline constexpr std::string_view kAudioSystemName = "PulseAudio";

struct AudioDeviceInfo {
    std::string name;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    bool is_default = false;
    friend bool operator==(const AudioDeviceInfo&, const AudioDeviceInfo&) = default;
};

// Which input channels a recording takes.
enum class InputChannelMode : std::uint8_t { Default = 0 };

// The output the running engine plays through.
struct RunningOutput {
    std::string device_name;
    std::uint32_t device_rate = 48000;
};

struct AudioSystem {
    // Present while an engine runs.
    std::optional<RunningOutput> engine;
    // The device the engine last opened.
    std::optional<std::string> output_device_name;
    // The device the next recording takes.
    std::optional<std::string> input_device_name;
    // The text of the last failed start or switch; none after a success.
    std::optional<std::string> last_error;
    InputChannelMode input_channel_mode = InputChannelMode::Default;
    // The output follows the system's default device.
    bool follows_default_output = true;
    // The live plug-in instances by slot id; present even without an engine,
    // so a later start uses the same registry.
    std::shared_ptr<au::AuRegistry> au_registry;
};

}  // namespace quillet::ui
