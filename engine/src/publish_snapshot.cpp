#include <cstdint>
#include <utility>
#include <vector>

#include "quillet/au/au_registry.hpp"
#include "quillet/engine/audio_system.hpp"

namespace quillet::engine {

namespace {

// Every plug-in slot of the project: each track's in track and slot order,
// then the master bus's.
std::vector<settings::AuPluginSlot> project_slots(const core::Project& project) {
    std::vector<settings::AuPluginSlot> slots;
    for (const core::Track& track : project.tracks)
        slots.insert(slots.end(), track.fx.au_plugins.begin(), track.fx.au_plugins.end());
    slots.insert(slots.end(), project.master_fx.au_plugins.begin(),
                 project.master_fx.au_plugins.end());
    return slots;
}

std::vector<std::uint64_t> slot_ids(const std::vector<settings::AuPluginSlot>& slots) {
    std::vector<std::uint64_t> ids;
    ids.reserve(slots.size());
    for (const auto& slot : slots)
        ids.push_back(slot.id);
    return ids;
}

}  // namespace

void publish_snapshot(AudioSystem& audio, const core::Project& project) {
    Engine* engine = audio.engine.get();
    if (engine == nullptr) {
        // No mixer to feed, but instances of removed slots still go, and the
        // live ones follow their slots' saved states.
        if (!audio.au_registry)
            return;
        std::vector<settings::AuPluginSlot> slots = project_slots(project);
        audio.au_registry->retain_slots(slot_ids(slots));
        if (audio.unpublished_identity == project.identity() &&
            audio.unpublished_revision == project.revision)
            return;
        audio.unpublished_identity = project.identity();
        audio.unpublished_revision = project.revision;
        if (!slots.empty())
            audio.au_registry->preload(std::move(slots), project.sample_rate);
        return;
    }
    // Snapshots the mixer has let go of are freed here, on this thread.
    engine->retired_snapshots.collect();
    const bool same_project = engine->published_identity == project.identity();
    if (same_project && engine->published_revision == project.revision)
        return;

    // The tracks it had keep their chains; new ones get theirs built here,
    // off the mixer thread.
    const MixSnapshotRef current = engine->snapshot_cell->load();
    auto next = std::make_shared<const MixSnapshot>(build_mix_snapshot(project, current.get()));
    // The previous snapshot leaves the cell under its write lock and is retired
    // after the lock is gone; the mixer may still be reading it.
    engine->retired_snapshots.retire(engine->snapshot_cell->exchange(std::move(next)));
    engine->retired_snapshots.collect();
    engine->published_revision = project.revision;
    engine->published_identity = project.identity();

    // With the new snapshot in place: instances of slots the project no longer
    // holds are released, and the loader prepares the ones it does (the mixer
    // only uses instances that exist). Slot ids repeat across projects, so a
    // replaced project first drops everything of the old one: its instances
    // would otherwise keep the old project's plug-in states.
    au::AuRegistry* registry = engine->au_registry.get();
    if (registry == nullptr)
        return;
    if (!same_project)
        registry->clear();
    std::vector<settings::AuPluginSlot> slots = project_slots(project);
    registry->retain_slots(slot_ids(slots));
    registry->preload(std::move(slots), project.sample_rate);
}

}  // namespace quillet::engine
