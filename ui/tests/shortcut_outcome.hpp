// What a key press came to, named the same whichever way it went: through a
// menu item's key equivalent (a command) or through the shortcut handler (an
// action). "import" is an import whether the File menu or the handler took the
// key.
#pragma once

#include <string>

#include "quillet/ui/app/command.hpp"
#include "quillet/ui/shortcuts/shortcut_action.hpp"

namespace quillet::ui::testing {

// One case a line reads as the table it is.
// clang-format off

inline std::string outcome_of(const Command& c) {
    // Both routes to the same effect must yield the same label, so a Command and a ShortcutAction
    // can be compared as strings. For example, CommandKind::ImportAudio and
    // ShortcutAction::ImportAudio both give "import", and CommandKind::SaveProjectAs matches a
    // SaveProject action whose flag is set.
    switch (c.kind) {
        case CommandKind::ImportAudio: return "import";
        case CommandKind::SplitAtPlayhead: return "split";
        case CommandKind::ExportMixWav24: return "export wav24";
        case CommandKind::ExportMixM4a: return "export m4a";
        case CommandKind::ZoomToSelectionOrFit: return "zoom to selection";
        case CommandKind::ZoomFitAll: return "zoom fit all";
        // These two are labelled "menu zoom in" and "menu zoom out", while the handler's ZoomIn
        // and ZoomOut give "zoom in" and "zoom out", so the same zoom reached by the two routes
        // does not compare equal.
        case CommandKind::ZoomIn: return "menu zoom in";
        case CommandKind::ZoomOut: return "menu zoom out";
        case CommandKind::SilenceSelection: return "silence selection";
        case CommandKind::ShowMasterBus: return "master bus tab";
        case CommandKind::AddMarker: return "add marker";
        case CommandKind::Undo: return "undo";
        case CommandKind::Redo: return "redo";
        case CommandKind::Copy: return "copy";
        case CommandKind::Cut: return "cut";
        case CommandKind::PasteAtPlayhead: return "paste";
        case CommandKind::DuplicateClip: return "duplicate";
        case CommandKind::SelectAll: return "select all";
        case CommandKind::NewProject: return "new project";
        case CommandKind::NewAudioTrack: return "new track";
        case CommandKind::OpenProject: return "open project";
        case CommandKind::SaveProject: return "save";
        case CommandKind::SaveProjectAs: return "save as";
        case CommandKind::ToggleShortcutSheet: return "toggle sheet";
        case CommandKind::OpenAudioDevices: return "audio devices";
        case CommandKind::OpenAudioUnits: return "plugin browser";
        case CommandKind::ToggleInspector: return "toggle inspector";
        // Any kind without a case gets a label carrying its numeric value, for example "command
        // 40". It stays distinct in a failure message and cannot equal an action's label, because
        // no action label starts with "command ".
        default: return "command " + std::to_string(static_cast<int>(c.kind));
    }
}

// Unlike the command overload, several labels here depend on the action's parameters (flag,
// seconds, milliseconds, delta, tool, tab) as well as its kind, so one kind can map to two or
// three labels.
inline std::string outcome_of(const ShortcutAction& a) {
    using A = ShortcutAction;
    switch (a.kind) {
        case A::TogglePlay: return "toggle play";
        case A::PlayFromSelection: return "play from selection";
        case A::ShuttleBack: return "shuttle back";
        case A::Stop: return "stop";
        case A::ShuttleForward: return "shuttle forward";
        case A::ToggleRecord: return "toggle record";
        case A::GoToStart: return "go to start";
        case A::GoToEnd: return "go to end";
        case A::SeekBy: {
            char b[32];
            // %+g always prints a sign and drops trailing zeros, so -1.0 gives "seek -1" and 0.05
            // gives "seek +0.05". The result is copied into the returned std::string before the
            // buffer goes out of scope.
            std::snprintf(b, sizeof b, "seek %+g", a.seconds);
            return b;
        }
        case A::JumpToClipEdge: return a.flag ? "next clip edge" : "prev clip edge";
        case A::JumpToMarker: return a.flag ? "next marker" : "prev marker";
        case A::ToggleLoop: return "toggle loop";
        case A::LoopSelection: return "loop selection";
        case A::SplitAtPlayhead: return "split";
        case A::TrimStart: return a.flag ? "ripple trim start" : "trim start";
        case A::TrimEnd: return a.flag ? "ripple trim end" : "trim end";
        case A::MarkIn: return "mark in";
        case A::MarkOut: return "mark out";
        case A::SelectClipAtPlayhead: return "select clip";
        case A::QuickFadeIn: return "fade in";
        case A::QuickFadeOut: return "fade out";
        case A::SilenceSelection: return "silence selection";
        // std::to_string adds no plus sign, so a positive nudge reads "nudge 100" while a negative
        // one reads "nudge -100", unlike the signed seek labels.
        case A::NudgeClip: return "nudge " + std::to_string(a.milliseconds);
        case A::AddMarker: return "add marker";
        case A::DeleteSelection: return a.flag ? "ripple delete" : "delete";
        case A::Copy: return "copy";
        case A::Cut: return "cut";
        case A::Paste: return "paste";
        case A::DuplicateClip: return "duplicate";
        case A::SelectAll: return "select all";
        case A::ClearSelection: return "deselect all";
        case A::Undo: return "undo";
        case A::Redo: return "redo";
        // Only a negative delta means the previous track; a delta of zero reads as "next track".
        case A::SelectAdjacentTrack: return a.delta < 0 ? "previous track" : "next track";
        case A::ToggleMute: return "toggle mute";
        case A::ToggleSolo: return "toggle solo";
        case A::ToggleArm: return "toggle arm";
        case A::CycleTrackView: return "cycle view";
        case A::ToggleVolumeAutomation: return "volume automation";
        case A::ToggleMonoMonitor: return "mono";
        case A::NewTrack: return "new track";
        case A::ToggleAutoScroll: return "follow playhead";
        case A::ToggleSmartSnap: return "toggle snap";
        case A::SetTool:
            // Select and Move are checked explicitly, and every other tool value reads as "razor
            // tool".
            return a.tool == ToolMode::Select ? "select tool"
                   : a.tool == ToolMode::Move ? "move tool"
                                              : "razor tool";
        case A::ToggleInspector: return "toggle inspector";
        // Only tab 1 is the master bus; every other tab number reads as "track fx tab", which is
        // the same label the menu route has no counterpart for.
        case A::ShowInspectorTab: return a.tab == 1 ? "master bus tab" : "track fx tab";
        case A::ZoomToSelection: return "zoom to selection";
        case A::ZoomIn: return "zoom in";
        case A::ZoomOut: return "zoom out";
        case A::ZoomFitAll: return "zoom fit all";
        case A::OpenAudioUnits: return "plugin browser";
        case A::OpenAudioDevices: return "audio devices";
        case A::NewProject: return "new project";
        case A::OpenProject: return "open project";
        case A::ImportAudio: return "import";
        // With flag set, the label equals the one for CommandKind::SaveProjectAs, so Save As reads
        // the same from either route.
        case A::SaveProject: return a.flag ? "save as" : "save";
        case A::ExportWav24: return "export wav24";
        case A::ExportM4a: return "export m4a";
    }
    // The switch has no default, so this is reached only when a.kind holds a value with no case,
    // and that action reads as "?".
    return "?";
}

// clang-format on

}  // namespace quillet::ui::testing
