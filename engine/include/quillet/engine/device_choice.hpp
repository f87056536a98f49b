// Output device choice on the interface thread: starting or restarting the
// engine on a device, the user's choice and its memory in audio_output.txt,
// the device lists, and the device watch that follows the server's default
// and recovers from stream errors. None of these returns an error: a failure
// ends in `AudioSystem::last_audio_error`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/engine/audio_system.hpp"

namespace quillet::engine {

// What audio_output.txt holds for the server's default output.
inline constexpr char kDefaultOutputPreference[] = "@default";

// Starts the engine (or restarts it) on the named device, none or an unknown
// name meaning the server's default; records the device opened or the error.
void open_output(AudioSystem& audio, const core::Project& project,
                 const std::optional<std::string>& name);

// The user's choice: switches, and on success remembers the device actually
// opened (or "@default") in `data_dir`/audio_output.txt when `data_dir` is
// given; on failure returns to the previous device and keeps the switch's
// error in `last_audio_error`.
void set_output_device(AudioSystem& audio, const core::Project& project,
                       const std::optional<std::string>& name,
                       const std::optional<std::filesystem::path>& data_dir);

// Devices of one direction with their default configuration, the server's
// default marked; empty when the server cannot be asked.
std::vector<AudioDeviceInfo> list_output_devices(const AudioSystem& audio);
std::vector<AudioDeviceInfo> list_input_devices(const AudioSystem& audio);

// The rate of the first output device of exactly this name, none when there is
// no such device.
std::optional<std::uint32_t> find_output_device(const AudioSystem& audio, const std::string& name);

// Start-up: the engine on `requested` (none: the default) and the fields that
// follow from it (input device = the default input). Afterwards the caller sets
// the project's rate from the engine and publishes.
void start_engine(AudioSystem& audio, const core::Project& project,
                  const std::optional<std::string>& requested);

// What a watch tick did.
enum class WatchOutcome {
    Nothing,
    // An engine was started where there was none.
    Connected,
    // The output was reopened (stream error, default changed, device gone or
    // changed rate).
    Switched,
};
// One tick of the device watch (the caller runs it every 1.5 s).
WatchOutcome watch_output(AudioSystem& audio, const core::Project& project);

}  // namespace quillet::engine
