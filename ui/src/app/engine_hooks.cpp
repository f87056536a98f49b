// The engine operations as they behave on a machine without an output device.
// The output engine's interface side replaces these bodies.
#include "quillet/ui/engine_hooks.hpp"

#include <fmt/format.h>

#include "quillet/ui/app.hpp"

namespace quillet::ui {

void start_audio(App& app, const std::optional<std::string>& /*requested*/) {
    app.audio.engine.reset();
    app.audio.output_device_name.reset();
    app.audio.input_device_name.reset();
    app.audio.last_error = fmt::format("No {} output device available", kAudioSystemName);
    app.audio.follows_default_output = true;
}

std::optional<std::uint32_t> find_output_device(const std::string& /*name*/) {
    return std::nullopt;
}

std::vector<AudioDeviceInfo> list_output_devices() {
    return {};
}

std::vector<AudioDeviceInfo> list_input_devices() {
    return {};
}

void publish_snapshot(App& app) {
    // Without an engine nothing is published; plug-in instances of slots that
    // no chain holds any more are still let go.
    if (!app.audio.au_registry)
        return;
    std::vector<std::uint64_t> ids;
    for (const auto& track : app.project.tracks) {
        for (const auto& slot : track.fx.au_plugins)
            ids.push_back(slot.id);
    }
    for (const auto& slot : app.project.master_fx.au_plugins)
        ids.push_back(slot.id);
    app.audio.au_registry->retain_slots(ids);
}

void watch_output_device(App& /*app*/) {}

void stop_and_rewind(App& /*app*/) {}

void seek_engine(App& /*app*/, std::uint64_t /*frame*/) {}

void set_metering_target(App& /*app*/, std::uint64_t /*track_id*/, bool /*spectrum_from_master*/) {}

void discard_recording(App& /*app*/) {}

void stop_playback(App& /*app*/) {}

EngineReadout read_engine(const App& /*app*/) {
    return {};
}

std::uint64_t playhead_frame(const App& /*app*/) {
    return 0;
}

bool play_test_chime(App& /*app*/) {
    return false;
}

void toggle_playback(App& /*app*/) {}

void start_recording(App& app) {
    // Without an engine there is no input device to record from.
    set_status_message(
        app, fmt::format("Recording error: No {} input device available", kAudioSystemName), true);
}

void stop_recording(App& /*app*/) {}

void reset_meters(App& /*app*/) {}

TransportReadout read_transport(const App& /*app*/) {
    return {};
}

std::optional<LiveRecording> live_recording(const App& /*app*/) {
    return std::nullopt;
}

FxMeterReadings read_fx_meters(const App& /*app*/) {
    FxMeterReadings r;
    r.spectrum.fill(-96.0f);
    return r;
}

}  // namespace quillet::ui
