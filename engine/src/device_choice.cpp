/*
 * Opens, switches and watches the engine's output device on an AudioSystem, keeping
 * output_device_name, follow_default and last_audio_error in step with the running engine.
 * open_output creates the engine or restarts its stream; set_output_device adds rollback and saves
 * the choice; start_engine also picks the default input; watch_output is polled to reopen after
 * stream errors, default changes, lost named devices or rate changes.
 */
#include "quillet/engine/device_choice.hpp"

#include <algorithm>
#include <system_error>

#include "quillet/base/file_replace.hpp"

namespace quillet::engine {

namespace {

// An absent host and a failed listing both give an empty list, so callers cannot tell either apart
// from a host with no devices.
std::vector<AudioDeviceInfo> list(const AudioSystem& audio, DeviceDirection direction) {
    if (!audio.host)
        return {};
    auto devices = audio.host->list_devices(direction);
    return devices ? std::move(*devices) : std::vector<AudioDeviceInfo>{};
}

// Replaces the file through a temporary beside it; errors are ignored.
void write_output_preference(const std::filesystem::path& dir, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    (void)base::replace_file_contents(dir / "audio_output.txt", text);
}

}  // namespace

void open_output(AudioSystem& audio, const core::Project& project,
                 const std::optional<std::string>& name) {
    // Only the first open creates an engine from the project; later calls keep the engine and
    // restart its stream, so a failed restart leaves the engine object in place but stopped.
    if (!audio.engine) {
        auto engine = Engine::create(project, name, audio.au_registry, audio.host);
        if (!engine) {
            audio.last_audio_error = engine.error();
            return;
        }
        audio.engine = std::move(*engine);
    } else {
        auto restarted = audio.engine->restart_output(name);
        if (!restarted) {
            audio.last_audio_error = restarted.error();
            return;
        }
    }
    // Taken from the engine rather than `name`, because a name that is not listed falls back to
    // the default device.
    audio.output_device_name = audio.engine->device_name;
    audio.last_audio_error.reset();
}

void set_output_device(AudioSystem& audio, const core::Project& project,
                       const std::optional<std::string>& name,
                       const std::optional<std::filesystem::path>& data_dir) {
    const bool previous_follow = audio.follow_default;
    const std::optional<std::string> previous_name = audio.output_device_name;
    audio.follow_default = !name.has_value();
    open_output(audio, project, name);
    if (!audio.last_audio_error) {
        if (data_dir) {
            // Saves kDefaultOutputPreference when following the default or when no device name is
            // known, otherwise the opened device's name.
            write_output_preference(*data_dir, audio.follow_default || !audio.output_device_name
                                                   ? std::string(kDefaultOutputPreference)
                                                   : *audio.output_device_name);
        }
        return;
    }
    // The requested change's error is kept, the previous choice is reopened, and that error is
    // restored afterwards, so the caller sees why the change failed even when the rollback
    // succeeds.
    const EngineError error = *audio.last_audio_error;
    audio.follow_default = previous_follow;
    open_output(audio, project, previous_follow ? std::nullopt : previous_name);
    audio.last_audio_error = error;
}

std::vector<AudioDeviceInfo> list_output_devices(const AudioSystem& audio) {
    return list(audio, DeviceDirection::Output);
}

std::vector<AudioDeviceInfo> list_input_devices(const AudioSystem& audio) {
    return list(audio, DeviceDirection::Input);
}

std::optional<std::uint32_t> find_output_device(const AudioSystem& audio, const std::string& name) {
    for (const auto& d : list_output_devices(audio)) {
        if (d.name == name)
            return d.sample_rate;
    }
    return std::nullopt;
}

void start_engine(AudioSystem& audio, const core::Project& project,
                  const std::optional<std::string>& requested) {
    auto engine = Engine::create(project, requested, audio.au_registry, audio.host);
    // Set before the failure return, so a failed start leaves no engine while following the
    // default; watch_output then retries once the host reports a default output.
    audio.follow_default = true;
    if (!engine) {
        audio.engine.reset();
        audio.output_device_name.reset();
        audio.input_device_name.reset();
        audio.last_audio_error = engine.error();
        return;
    }
    audio.engine = std::move(*engine);
    audio.output_device_name = audio.engine->device_name;
    audio.follow_default = !requested.has_value();
    audio.input_device_name.reset();
    // The first listed input marked default is taken; if none is marked, the input name stays
    // empty.
    for (const auto& d : list_input_devices(audio)) {
        if (d.is_default) {
            audio.input_device_name = d.name;
            break;
        }
    }
    audio.last_audio_error.reset();
}

WatchOutcome watch_output(AudioSystem& audio, const core::Project& project) {
    if (!audio.host)
        return WatchOutcome::Nothing;
    if (!audio.engine) {
        if (!audio.host->default_device(DeviceDirection::Output))
            return WatchOutcome::Nothing;
        open_output(audio, project, std::nullopt);
        return audio.engine ? WatchOutcome::Connected : WatchOutcome::Nothing;
    }
    Engine& engine = *audio.engine;
    bool reopened = false;
    // A restart that failed left the engine stopped: try again like after a
    // stream error, or it would stay silent until the default changed.
    if (engine.shared->stream_error.load(std::memory_order_acquire) ||
        (!engine.running() && audio.host->default_device(DeviceDirection::Output))) {
        // True only when a specific device was chosen; if reopening it fails, the default is tried
        // and followed from then on.
        bool named = !audio.follow_default && audio.output_device_name;
        // The named device itself went away: follow the default from now on,
        // as when the watch finds it gone.
        if (named && !find_output_device(audio, *audio.output_device_name)) {
            audio.follow_default = true;
            named = false;
        }
        open_output(audio, project, named ? audio.output_device_name : std::nullopt);
        if (named && audio.last_audio_error) {
            audio.follow_default = true;
            open_output(audio, project, std::nullopt);
        }
        reopened = true;
    } else if (audio.follow_default) {
        auto current = audio.host->default_device(DeviceDirection::Output);
        // Rates are clamped to at least 8000 as restart_output does, so a device reporting 0 Hz
        // compares as 8000 against device_rate and does not trigger a reopen on every poll.
        if (current &&
            (current->name != engine.device_name ||
             std::max<std::uint32_t>(current->sample_rate, 8000) != engine.device_rate)) {
            open_output(audio, project, std::nullopt);
            reopened = true;
        }
    } else if (audio.output_device_name) {
        const auto rate = find_output_device(audio, *audio.output_device_name);
        if (!rate) {
            audio.follow_default = true;
            open_output(audio, project, std::nullopt);
            reopened = true;
        } else if (std::max<std::uint32_t>(*rate, 8000) != engine.device_rate) {
            open_output(audio, project, audio.output_device_name);
            reopened = true;
        }
    }
    // A failed restart keeps the engine object, so Switched can come with last_audio_error set.
    return reopened && audio.engine ? WatchOutcome::Switched : WatchOutcome::Nothing;
}

}  // namespace quillet::engine
