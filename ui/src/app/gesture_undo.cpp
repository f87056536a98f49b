/*
 * GestureUndo turns one edit gesture that spans several frames into at most one undo entry, and
 * takes that entry back if the gesture ends with the project as it began. record pushes the
 * snapshot from before the gesture once, keeping aside the redo stack it clears and any oldest
 * entry the undo limit would push out. frame_end either marks the gesture as continuing or decides
 * whether to take the entry back, then resets. end_for_undo makes the entry permanent by dropping
 * what was kept aside.
 */
#include "quillet/ui/app/gesture_undo.hpp"

#include <utility>

#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

// Only gain, selection, master FX, markers and tracks are compared; other project fields do not
// count.
bool project_holds(const core::Project& project, const core::UndoSnapshot& snapshot) {
    return project.master_gain_db == snapshot.master_gain_db &&
           project.selection == snapshot.selection && project.master_fx == snapshot.master_fx &&
           project.markers == snapshot.markers && project.tracks == snapshot.tracks;
}

void GestureUndo::record(core::Project& project) {
    // A second record within the same gesture, or one after end_for_undo, does nothing.
    if (pushed_ || ended_)
        return;
    record(project, project.snapshot());
}

void GestureUndo::record(core::Project& project, core::UndoSnapshot before) {
    if (pushed_ || ended_)
        return;
    // Kept until the gesture ends, in case it ends where it began.
    redo_cleared_ = std::move(project.redo_stack);
    project.redo_stack.clear();
    dropped_.reset();
    // At the limit the front entry is moved aside first, so a taken-back gesture can put it back
    // in place.
    if (!project.undo_stack.empty() && project.undo_stack.size() >= core::kUndoLimit)
        dropped_ = std::move(project.undo_stack.front());
    project.push_undo(std::move(before));
    pushed_ = true;
    // Identity and depth tie the entry to this project and to its position on the stack.
    identity_ = project.identity();
    depth_ = project.undo_stack.size();
}

void GestureUndo::frame_end(core::Project& project, bool continues) {
    if (continues) {
        continuing_ = true;
        return;
    }
    // Taken back only while it is still the newest entry of the same project
    // and nothing was undone or redone since.
    if (pushed_ && !ended_ && project.identity() == identity_ &&
        project.undo_stack.size() == depth_ && project.redo_stack.empty() &&
        project_holds(project, project.undo_stack.back())) {
        project.undo_stack.pop_back();
        // The entry that was pushed out returns to the front, restoring the stack exactly.
        if (dropped_)
            project.undo_stack.insert(project.undo_stack.begin(), std::move(*dropped_));
        project.redo_stack = std::move(redo_cleared_);
    }
    reset();
}

void GestureUndo::end_for_undo() {
    // A gesture that neither pushed an entry nor continued has nothing to end.
    if (!continuing_ && !pushed_)
        return;
    ended_ = true;
    redo_cleared_.clear();
    dropped_.reset();
}

void GestureUndo::forget() {
    // Clears everything except the continuing flag.
    const bool continuing = continuing_;
    reset();
    continuing_ = continuing;
}

void GestureUndo::reset() {
    continuing_ = false;
    ended_ = false;
    pushed_ = false;
    identity_ = 0;
    depth_ = 0;
    redo_cleared_.clear();
    dropped_.reset();
}

void end_gestures_for_undo(App& app) {
    app.timeline_view.end_editing_drags();
    app.fx_panel_undo.end_for_undo();
    app.transport_undo.end_for_undo();
    app.timeline_view.header_undo.end_for_undo();
    app.timeline_view.rename_undo.forget();
}

}  // namespace quillet::ui
