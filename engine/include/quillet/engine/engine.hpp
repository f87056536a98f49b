// The engine: what makes sound for the application, held by the AudioSystem.
//
// This is the part every engine has whether or not a device is open: the shared
// state, the snapshot cell with the revision last published, and the mixer
// thread that renders the published mix into an output ring. The output side
// (device, stream, output callback, restart on another device) builds on this
// record; a restart keeps all of it but the mixer thread.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "quillet/core/project.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/engine/engine_error.hpp"
#include "quillet/engine/engine_shared.hpp"
#include "quillet/engine/mix_snapshot.hpp"
#include "quillet/engine/mixer_thread.hpp"

namespace quillet::au {
class AuRegistry;
}

namespace quillet::engine {

class Engine {
  public:
    // Fresh shared state, the first snapshot built from `project` in a new cell
    // (its revision and the project's identity recorded as published). No mixer
    // runs yet.
    Engine(const core::Project& project, std::shared_ptr<au::AuRegistry> registry);
    // Stops the output and the mixer; then releases the shared state, the cell
    // and the registry reference.
    ~Engine();

    // A running engine on the output device named `device` (none, or a name no
    // device has: the server's default output), or the error that kept it from
    // starting. `host` is the device layer every later restart uses.
    static tl::expected<std::unique_ptr<Engine>, EngineError> create(
        const core::Project& project, const std::optional<std::string>& device,
        std::shared_ptr<au::AuRegistry> registry, std::shared_ptr<AudioHost> host);

    // Opens the device (as `create` does) with a new output ring, stream and
    // mixer; a transport that was playing resumes at the playhead. On failure
    // the engine is left stopped with its last device name, rate and channels.
    tl::expected<void, EngineError> restart_output(const std::optional<std::string>& device);
    // Stops playback, drops the stream, ends the mixer. A later restart_output
    // starts again.
    void stop();
    bool running() const { return output_stream != nullptr; }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts "quillet-mixer" on the producer half of a new output ring for a
    // device of `device_rate` (sizes from output_ring_size). A running mixer is
    // stopped first. The error is the system's text when the thread cannot start.
    tl::expected<void, std::string> start_mixer(SpscRing<RingFrame>::Producer producer,
                                                std::uint64_t target_fill,
                                                std::uint32_t device_rate);
    // Sets `shutdown`, wakes the mixer and waits for it to end; `shutdown` is
    // cleared again afterwards so a later start runs. Nothing happens when no
    // mixer runs.
    void stop_mixer();
    bool mixer_running() const { return mixer_handle_.joinable(); }

    std::shared_ptr<EngineShared> shared;
    std::shared_ptr<SnapshotCell> snapshot_cell;
    std::shared_ptr<au::AuRegistry> au_registry;
    // What the published snapshot was built from: a project replaced by New or
    // Open may come back at a revision already seen, so both are compared.
    std::uint64_t published_revision = 0;
    std::uint64_t published_identity = 0;
    // Snapshots replaced in the cell, freed on the interface thread once the
    // mixer has let go of them.
    RetiredSnapshots retired_snapshots;

    // The device layer (null for an engine made without one: then it only mixes).
    std::shared_ptr<AudioHost> host;
    // Dropping it stops the device and frees the callback state and its ring half.
    std::unique_ptr<AudioStream> output_stream;
    // The device in use (its name as listed) and the stream's format.
    std::string device_name;
    std::uint32_t device_rate = 48000;
    std::uint16_t channels = 2;
    // Audio workers each mixer started from now on renders tracks with.
    std::size_t audio_workers = default_audio_worker_count();

  private:
    std::thread mixer_handle_;
};

}  // namespace quillet::engine
