/*
 * Owns one output stream and one mixer thread around a shared EngineShared and a snapshot cell
 * built from the project. restart_output tears both down, picks a device, sizes a ring from the
 * rate, opens the stream with callbacks that drain the ring, starts the mixer that fills it, and
 * resumes playback at the old position if it was playing. stop runs before each restart and at
 * destruction.
 */
#include "quillet/engine/engine.hpp"

#include <algorithm>
#include <utility>

#include "quillet/base/log.hpp"
#include "quillet/engine/output_callback.hpp"

namespace quillet::engine {

// The first mix snapshot is built here, and the project's revision and identity are recorded as
// the published ones.
Engine::Engine(const core::Project& project, std::shared_ptr<au::AuRegistry> registry)
    : shared(std::make_shared<EngineShared>()),
      snapshot_cell(std::make_shared<SnapshotCell>(
          std::make_shared<const MixSnapshot>(build_mix_snapshot(project)))),
      au_registry(std::move(registry)),
      published_revision(project.revision),
      published_identity(project.identity()) {}

// Drops the stream and joins the mixer thread, so neither outlives the Engine.
Engine::~Engine() {
    stop();
}

tl::expected<std::unique_ptr<Engine>, EngineError> Engine::create(
    const core::Project& project, const std::optional<std::string>& device,
    std::shared_ptr<au::AuRegistry> registry, std::shared_ptr<AudioHost> host) {
    // host must be set before the first restart_output, which returns no_output_device without it.
    auto engine = std::make_unique<Engine>(project, std::move(registry));
    engine->host = std::move(host);
    auto started = engine->restart_output(device);
    if (!started)
        return tl::unexpected(std::move(started.error()));
    return engine;
}

namespace {

// The device to open: the first output device listed under exactly this name,
// else (or without a name) the server's current default.
tl::expected<AudioDeviceInfo, EngineError> choose_output_device(
    AudioHost& host, const std::optional<std::string>& name) {
    // A failed listing and an unmatched name both fall through to the default device instead of
    // failing.
    if (name) {
        auto devices = host.list_devices(DeviceDirection::Output);
        if (devices) {
            for (auto& d : *devices) {
                if (d.name == *name)
                    return std::move(d);
            }
        }
    }
    auto fallback = host.default_device(DeviceDirection::Output);
    if (!fallback)
        return tl::unexpected(EngineError::no_output_device());
    return std::move(*fallback);
}

}  // namespace

tl::expected<void, EngineError> Engine::restart_output(const std::optional<std::string>& device) {
    // Read before stop(), which clears playing, so a playing engine resumes at the same position
    // on the new device.
    const bool was_playing = shared->playing.load(std::memory_order_acquire);
    const std::uint64_t position = shared->position.load(std::memory_order_acquire);

    stop();
    // stop() can leave shutdown set when no mixer was running; clearing it keeps the new mixer
    // from ending at once, and clearing stream_error keeps watch_output from reopening again.
    shared->shutdown.store(false, std::memory_order_release);
    shared->stream_error.store(false, std::memory_order_release);

    if (!host)
        return tl::unexpected(EngineError::no_output_device());
    auto chosen = choose_output_device(*host, device);
    if (!chosen)
        return tl::unexpected(std::move(chosen.error()));
    // A device reporting 0 Hz and 0 channels is opened at 8000 Hz mono.
    const std::uint32_t rate = std::max<std::uint32_t>(chosen->sample_rate, 8000);
    const std::uint16_t stream_channels = std::max<std::uint16_t>(chosen->channels, 1);

    // Ring capacity and the mixer's target fill both derive from the rate, so each restart sizes
    // the buffer for the new device.
    const OutputRingSize size = output_ring_size(rate);
    auto [producer, consumer] = SpscRing<RingFrame>::create(size.capacity);

    auto state =
        std::make_shared<OutputCallbackState>(shared, std::move(consumer), stream_channels, rate);
    std::shared_ptr<EngineShared> error_shared = shared;
    StreamRequest request;
    request.device_id = chosen->id;
    request.sample_rate = rate;
    request.channels = stream_channels;
    // The state is shared by the two callables only so the callbacks object
    // stays movable; the stream is its one user.
    auto stream = host->open_output_stream(
        request,
        make_output_callbacks(
            [state](std::span<float> out, std::uint16_t, std::uint64_t device_delay) noexcept {
                output_callback(*state, out, device_delay);
            },
            [error_shared](std::string_view text) noexcept {
                output_stream_error(*error_shared, text);
            },
            [state](std::optional<std::uint64_t> at_frame) noexcept {
                output_server_underrun(*state, at_frame);
            },
            [state](bool suspended) noexcept { output_stream_suspended(*state, suspended); },
            [state](const StreamClock& clock) noexcept { output_clock_measured(*state, clock); }));
    // On this or the mixer's failure the old stream is already gone and the device fields keep
    // their old values, so the engine stays stopped; if the mixer fails, the newly opened stream
    // is dropped on return.
    if (!stream)
        return tl::unexpected(EngineError::stream(std::move(stream.error().text)));

    auto mixer = start_mixer(std::move(producer), size.target_fill, rate);
    if (!mixer)
        return tl::unexpected(EngineError::stream(std::move(mixer.error())));

    output_stream = std::move(*stream);
    device_name = chosen->name;
    device_rate = rate;
    channels = stream_channels;

    // render_from is stored before seek_generation is bumped and playing is set, each with release
    // ordering, and only then is the mixer woken.
    if (was_playing) {
        shared->render_from.store(position, std::memory_order_release);
        shared->seek_generation.fetch_add(1, std::memory_order_acq_rel);
        shared->playing.store(true, std::memory_order_release);
        wake_mixer(*shared);
    }
    return {};
}

void Engine::stop() {
    // An error the output callback left is logged here, off the audio thread.
    if (auto error = shared->stream_error_note.take()) {
        base::log_error("quillet_engine::playback", "{} output stream error: {}", kAudioSystemName,
                        *error);
    }
    // playing is cleared and shutdown set before the wake, and the stream is dropped before the
    // mixer is joined.
    shared->playing.store(false, std::memory_order_release);
    shared->shutdown.store(true, std::memory_order_release);
    wake_mixer(*shared);
    output_stream.reset();
    // No stream, no suspended device: the next stream says how its device is.
    shared->output_suspended.store(false, std::memory_order_release);
    stop_mixer();
}

tl::expected<void, std::string> Engine::start_mixer(SpscRing<RingFrame>::Producer producer,
                                                    std::uint64_t target_fill,
                                                    std::uint32_t device_rate) {
    stop_mixer();
    MixerStartup startup;
    startup.shared = shared;
    startup.snapshot_cell = snapshot_cell;
    startup.au_registry = au_registry;
    startup.producer = std::move(producer);
    startup.target_fill = target_fill;
    startup.device_rate = device_rate;
    startup.audio_workers = audio_workers;
    auto thread = spawn_mixer_thread(std::move(startup));
    if (!thread)
        return tl::unexpected(std::move(thread.error()));
    mixer_handle_ = std::move(*thread);
    return {};
}

// shutdown is cleared after the join so a later start_mixer does not inherit it; without a running
// thread this returns at once and leaves shutdown as it was.
void Engine::stop_mixer() {
    if (!mixer_handle_.joinable())
        return;
    shared->shutdown.store(true, std::memory_order_release);
    wake_mixer(*shared);
    mixer_handle_.join();
    shared->shutdown.store(false, std::memory_order_release);
}

}  // namespace quillet::engine
