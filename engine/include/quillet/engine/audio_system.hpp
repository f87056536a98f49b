// The application's audio slot, used on the interface thread only: the engine
// when one could be started, the devices in use, the last device error, the
// input channel choice, the running recording and the plug-in registry every
// engine shares. Transport (transport.hpp), device choice (device_choice.hpp)
// and recording (recorder.hpp) work on this record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/recorder.hpp"

namespace quillet::au {
class AuRegistry;
}

namespace quillet::engine {

struct AudioSystem {
    // Which input channels a recording takes, with the channel index of the
    // Single and Pair modes (0-based).
    InputChannelMode input_channel_mode = InputChannelMode::Default;
    std::uint16_t input_channel_index = 0;
    // None while no output device could be opened; a failed restart leaves a
    // stopped engine here.
    std::unique_ptr<Engine> engine;
    // The output device the engine uses, copied after every successful start.
    std::optional<std::string> output_device_name;
    // The input device recordings take; none: the server's default input.
    std::optional<std::string> input_device_name;
    // The last failed device operation; none after a success.
    std::optional<EngineError> last_audio_error;
    // One per run; every engine gets a reference to this one.
    std::shared_ptr<au::AuRegistry> au_registry;
    // The running recording.
    std::unique_ptr<RecorderSession> recording;
    // Finished takes whose last sync is still under way (finish_recording);
    // waited for when this record goes, unless the program's end took them
    // out first (`takes_to_wait_for`).
    std::vector<SyncingTake> syncing_takes;
    // The output follows the server's default device rather than a named one.
    bool follow_default = true;
    // The device layer; every engine and recording opens its streams here.
    std::shared_ptr<AudioHost> host;
    // The project (identity, revision) last handed to the plug-in registry's
    // loader while no engine ran.
    std::uint64_t unpublished_identity = 0;
    std::uint64_t unpublished_revision = 0;
};

// Brings the published snapshot in step with the project; call it whenever the
// project may have changed (at least once per frame). With an engine it rebuilds
// only when the project's (identity, revision) differs from what was last
// published, swaps the new snapshot in, retires the old one, and then lets the
// plug-in registry release the instances of slots the project no longer holds
// and prepare the ones it does. A project replaced by New or Open also drops
// every instance of the old one. Without an engine it releases unused
// instances and, when the project changed, still hands its slots to the
// registry's loader: live instances (an open editor, a plug-in just added)
// must follow a changed saved state, such as an undone preset. Every call
// frees the retired snapshots the mixer has let go of.
void publish_snapshot(AudioSystem& audio, const core::Project& project);

}  // namespace quillet::engine
