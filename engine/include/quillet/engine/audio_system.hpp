// The application's audio slot, used on the interface thread only: the engine
// when one could be started and the plug-in registry every engine shares. The
// device choice, transport and recording build on this record.
#pragma once

#include <memory>

#include "quillet/core/project.hpp"
#include "quillet/engine/engine.hpp"

namespace quillet::au {
class AuRegistry;
}

namespace quillet::engine {

struct AudioSystem {
    // None while no output device could be opened.
    std::unique_ptr<Engine> engine;
    // One per run; every engine gets a reference to this one.
    std::shared_ptr<au::AuRegistry> au_registry;
};

// Brings the published snapshot in step with the project; call it whenever the
// project may have changed (at least once per frame). With an engine it rebuilds
// only when the project's (identity, revision) differs from what was last
// published, swaps the new snapshot in, retires the old one, and then lets the
// plug-in registry release the instances of slots the project no longer holds
// and prepare the ones it does. A project replaced by New or Open also drops
// every instance of the old one. Without an engine it only releases unused
// instances. Every call frees the retired snapshots the mixer has let go of.
void publish_snapshot(AudioSystem& audio, const core::Project& project);

}  // namespace quillet::engine
