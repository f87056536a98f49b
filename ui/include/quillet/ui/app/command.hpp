// Application commands: what menu items and title-bar buttons ask for, run by
// the command dispatcher.
#pragma once

#include <cstdint>
#include <optional>

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// In dispatcher order; native menu ids follow this order within their ranges.
enum class CommandKind : std::uint8_t {
    OpenAudioDevices,
    ToggleShortcutSheet,
    OpenQuickSetup,
    StartQuickTour,
    CheckForUpdates,
    SetLanguage,  // argument: Language
    SetKeymap,    // argument: KeymapPreset
    NewProject,
    NewAudioTrack,
    OpenProject,
    ImportAudio,
    LoadDemoSession,
    SaveProject,
    SaveProjectAs,
    ExportMixWav24,
    ExportMixM4a,
    ExportMixWav16,
    ExportMixWav32f,
    ExportMixFlac,
    ExportSelWav24,
    ExportSelFlac,
    ExportSelM4a,
    ExportStemsWav24,
    ExportStemsFlac,
    ExportStemsM4a,
    ExportByMarkers,
    Undo,
    Redo,
    Cut,
    Copy,
    PasteAtPlayhead,
    DuplicateClip,
    DeleteSelection,
    RippleDelete,
    SelectAll,
    SplitAtPlayhead,
    TrimStartToPlayhead,
    TrimEndToPlayhead,
    QuickFadeIn,
    QuickFadeOut,
    AddMarker,
    ToggleVolumeAutomation,
    ToggleAutoCrossfade,
    ToggleZeroCrossingSnap,
    OpenAudioUnits,
    ShowMasterBus,
    LoudnessNormalize,
    TruncateSilence,
    ChangeTempo,
    ChangePitch,
    ChangeSpeed,
    Amplify,
    PeakNormalize,
    FadeIn,
    FadeOut,
    Reverse,
    SilenceSelection,
    InvertPolarity,
    RemoveDcOffset,
    CaptureNoiseProfile,
    ReduceNoise,
    GenerateTone,
    GenerateChirp,
    GenerateNoise,
    GenerateSilence,
    ZoomIn,
    ZoomOut,
    ZoomToSelectionOrFit,
    ZoomFitAll,
    ToggleInspector,
    ToggleAutoScroll,
    ToggleSmartSnap,
    ToggleDarkMode,
    PlayTestSound,
    RefreshAudioDevices,
    UseSystemDefaultOutput,
    SelectOutputDevice,  // argument: index into the output devices
    SelectInputDevice,   // argument: index into the input devices
    ToggleMonoMonitor,
};

struct Command {
    CommandKind kind;
    // The one small argument of SetLanguage, SetKeymap and the device choices.
    std::uint64_t argument = 0;
    friend bool operator==(const Command&, const Command&) = default;
};

// The command of a native menu item id; none for ids no item uses.
std::optional<Command> command_for_menu_id(std::uint32_t id);

// Runs one command on the application record.
void run_command(App& app, gui::Gui& gui, const Command& command);

}  // namespace quillet::ui
