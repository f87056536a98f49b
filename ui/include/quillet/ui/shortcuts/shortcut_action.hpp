// What a shortcut key does: one `ShortcutAction` per recognised key, carried out
// at once on the interface thread against the application record.
//
// Most actions are thin: they call an operation of the project, the engine's
// transport, the shell or the timeline view and report the outcome on the
// status line. An action whose operation finds nothing to do (no clip under the
// playhead, no marker in that direction, an empty undo stack) changes nothing
// and leaves the status line as it was. Actions that change the project go
// through an operation that takes its own undo snapshot, or (loop, mute, solo,
// arm, mono monitor) raise the revision and set the unsaved flag themselves;
// view actions touch neither.
#pragma once

#include <cstdint>
#include <optional>

#include "quillet/core/selection.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

struct ShortcutAction {
    enum Kind : std::uint8_t {
        // Transport.
        TogglePlay,
        PlayFromSelection,
        ShuttleBack,
        Stop,
        ShuttleForward,
        ToggleRecord,
        GoToStart,
        GoToEnd,
        SeekBy,          // seconds
        JumpToClipEdge,  // flag: forward
        JumpToMarker,    // flag: forward
        ToggleLoop,
        LoopSelection,
        // Selection and editing.
        SplitAtPlayhead,
        TrimStart,  // flag: ripple
        TrimEnd,    // flag: ripple
        MarkIn,
        MarkOut,
        SelectClipAtPlayhead,
        QuickFadeIn,
        QuickFadeOut,
        SilenceSelection,
        NudgeClip,  // milliseconds
        AddMarker,
        DeleteSelection,  // flag: ripple
        Copy,
        Cut,
        Paste,
        DuplicateClip,
        SelectAll,
        ClearSelection,
        Undo,
        Redo,
        // Tracks.
        SelectAdjacentTrack,  // delta
        ToggleMute,
        ToggleSolo,
        ToggleArm,
        CycleTrackView,
        ToggleVolumeAutomation,
        ToggleMonoMonitor,
        NewTrack,
        // View.
        ToggleAutoScroll,
        ToggleSmartSnap,
        SetTool,  // tool
        ToggleInspector,
        ShowInspectorTab,  // tab: 0 the track's effects, 1 the master bus
        ZoomToSelection,
        ZoomIn,
        ZoomOut,
        ZoomFitAll,
        // Dialogs and files.
        OpenAudioUnits,
        OpenAudioDevices,
        NewProject,
        OpenProject,
        ImportAudio,
        SaveProject,  // flag: save as
        ExportWav24,
        ExportM4a,
    };

    Kind kind = TogglePlay;
    // The payloads of the kinds marked above; left at their zero otherwise.
    double seconds = 0.0;
    bool flag = false;
    std::int32_t delta = 0;
    std::int64_t milliseconds = 0;
    ToolMode tool = ToolMode::Select;
    std::uint8_t tab = 0;

    friend bool operator==(const ShortcutAction&, const ShortcutAction&) = default;
};

// What every action reads, worked out once before it runs.
struct ActionContext {
    // The project's rate, at least 1.
    std::uint32_t rate = 1;
    // The recording position while recording, else the engine's playhead, else 0.
    std::uint64_t playhead = 0;
    // The selected track when it exists, else the first; none without tracks.
    std::optional<std::uint64_t> track_in_scope;
    // The project's selection when its start lies before its end.
    std::optional<core::Selection> valid_selection;
};
ActionContext action_context(const App& app);

// Carries out one action.
void run_shortcut_action(App& app, gui::Gui& gui, const ShortcutAction& action);

// The seek target of a relative move: playhead + seconds × rate to the nearest
// whole frame (halves away from zero), never below 0, saturating at the top.
std::uint64_t seek_target(std::uint64_t playhead, double seconds, std::uint32_t rate);
// Milliseconds as whole frames at the rate, halves away from zero.
std::int64_t frames_of_milliseconds(std::int64_t milliseconds, std::uint32_t rate);

}  // namespace quillet::ui
