#include <utility>

#include "quillet/core/project.hpp"

namespace quillet::core {

UndoSnapshot Project::snapshot() const {
    // Copying the track list shares every track; the first edit of a track
    // afterwards copies that one track only.
    return UndoSnapshot{selection, tracks, markers, master_fx, master_gain_db};
}

void Project::restore(UndoSnapshot&& state) {
    selection = std::move(state.selection);
    tracks = std::move(state.tracks);
    markers = std::move(state.markers);
    master_fx = std::move(state.master_fx);
    master_gain_db = state.master_gain_db;
}

void Project::push_undo() {
    push_undo(snapshot());
}

void Project::push_undo(UndoSnapshot before) {
    undo_stack.push_back(std::move(before));
    if (undo_stack.size() > kUndoLimit)
        undo_stack.erase(undo_stack.begin());
    redo_stack.clear();
}

bool Project::undo() {
    if (undo_stack.empty())
        return false;
    UndoSnapshot previous = std::move(undo_stack.back());
    undo_stack.pop_back();
    redo_stack.push_back(snapshot());
    restore(std::move(previous));
    mark_changed();
    return true;
}

bool Project::redo() {
    if (redo_stack.empty())
        return false;
    UndoSnapshot next = std::move(redo_stack.back());
    redo_stack.pop_back();
    // A plain append: redo entries came from undos, so the limit holds already.
    undo_stack.push_back(snapshot());
    restore(std::move(next));
    mark_changed();
    return true;
}

}  // namespace quillet::core
