// One undo entry per gesture, for controls that change the project while they
// draw: the FX panel's knobs, switches, chips and EQ graph, and the track
// headers' chips, gain slider, pan knob and name field.
//
// A gesture runs from its first frame to its last: a pointer press held over a
// control (a drag, or a click that ends with the release), a keyboard
// activation, or the time a text field keeps the keyboard focus. Its entry
// holds the state from before its first change and is made at that change, so
// an Undo in the middle of a drag gives back the value from before the drag.
// A gesture that ends with the state it started from takes its entry back and
// returns the redo entries that entry had cleared, as if it had never begun.
// An Undo or Redo during a pointer gesture ends it: until the button is
// released, the control changes nothing more.
//
// Interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillet/core/project.hpp"

namespace quillet::ui {

struct App;

class GestureUndo {
  public:
    // A control is about to write a change into `project`, which still holds
    // the state from before it: makes the gesture's entry unless it has one.
    void record(core::Project& project);
    // The same with the state from before a change already written.
    void record(core::Project& project, core::UndoSnapshot before);
    // Once per frame, after the control drew: `continues` says whether the
    // gesture goes on into the next frame (the button is still held, the field
    // keeps the focus).
    void frame_end(core::Project& project, bool continues);
    // An Undo or Redo is about to run: a gesture in progress ends there.
    void end_for_undo();
    // Forgets the gesture without ending it: its next change makes a new entry
    // (a name field keeps its focus across an Undo; what is typed next is a
    // new edit).
    void forget();

    // The rest of a gesture that an Undo or Redo ended: drop its changes.
    bool ended() const { return ended_; }
    // The gesture has made its entry.
    bool recorded() const { return pushed_; }

  private:
    void reset();

    bool continuing_ = false;
    bool ended_ = false;
    bool pushed_ = false;
    // What taking the entry back needs: the project it was made in, the undo
    // depth right after it, the redo entries it cleared and the oldest entry
    // it pushed out at the limit.
    std::uint64_t identity_ = 0;
    std::size_t depth_ = 0;
    std::vector<core::UndoSnapshot> redo_cleared_;
    std::optional<core::UndoSnapshot> dropped_;
};

// The project holds exactly the state of `snapshot` (nothing a snapshot
// holds differs). Unchanged tracks compare by identity, so this is cheap.
bool project_holds(const core::Project& project, const core::UndoSnapshot& snapshot);

// Every Undo and Redo runs this first: the timeline's editing drags end, so do
// the gestures in progress (the FX panel's, the track headers', the master
// gain slider's), and a name field's edit starts afresh.
void end_gestures_for_undo(App& app);

}  // namespace quillet::ui
