#include <cstdint>
#include <utility>
#include <vector>

#include "quillet/engine/audio_system.hpp"

namespace quillet::engine {

namespace {

// Every plug-in slot of the project: each track's in track and slot order,
// then the master bus's.
std::vector<std::uint64_t> project_slot_ids(const core::Project& project) {
    std::vector<std::uint64_t> ids;
    for (const core::Track& track : project.tracks)
        for (const auto& slot : track.fx.au_plugins)
            ids.push_back(slot.id);
    for (const auto& slot : project.master_fx.au_plugins)
        ids.push_back(slot.id);
    return ids;
}

}  // namespace

void publish_snapshot(AudioSystem& audio, const core::Project& project) {
    Engine* engine = audio.engine.get();
    if (engine == nullptr) {
        (void)project_slot_ids(project);  // PENDING plug-in host: retain_slots
        return;
    }
    // Snapshots the mixer has let go of are freed here, on this thread.
    engine->retired_snapshots.collect();
    const bool same_project = engine->published_identity == project.identity();
    if (same_project && engine->published_revision == project.revision)
        return;

    auto next = std::make_shared<const MixSnapshot>(build_mix_snapshot(project));
    // The previous snapshot leaves the cell under its write lock and is retired
    // after the lock is gone; the mixer may still be reading it.
    engine->retired_snapshots.retire(engine->snapshot_cell->exchange(std::move(next)));
    engine->retired_snapshots.collect();
    engine->published_revision = project.revision;
    engine->published_identity = project.identity();
}

}  // namespace quillet::engine
