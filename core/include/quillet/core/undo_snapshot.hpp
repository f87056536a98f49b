// The editable state of a project at one moment, as the undo and redo stacks
// hold it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "quillet/core/marker.hpp"
#include "quillet/core/selection.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/settings/master_bus_config.hpp"

namespace quillet::core {

// The undo stack keeps at most this many snapshots, dropping the oldest; redo
// entries only come from undos, so both stacks together never hold more.
inline constexpr std::size_t kUndoLimit = 80;

// Not held, so undo and redo leave them alone: the project name, rate, path,
// loop settings, play range, the crossfade and zero-crossing flags, the noise
// profile, the revision and the unsaved flag. The tracks share unchanged track
// objects with the project and with other snapshots (TrackList); the clips share
// their assets, which therefore stay alive while a snapshot refers to them.
struct UndoSnapshot {
    std::optional<Selection> selection;
    TrackList tracks;
    std::vector<Marker> markers;
    settings::MasterBusConfig master_fx;
    float master_gain_db = 0.0f;

    bool operator==(const UndoSnapshot&) const = default;
};

}  // namespace quillet::core
