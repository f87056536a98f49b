/*
 * Gives each menu command a numeric item id and turns ids back into commands. A few commands have
 * fixed small ids. Commands with an argument take a base plus that argument: language 10, keymap
 * 20, output device 700, input device 800. The rest take their table's first id plus their place
 * in it: File 100, Edit 200, Effect 300, Generate 400, View 500, Audio 600. `menu_item_id` and
 * `command_for_menu_id` must stay each other's inverse, so reordering or inserting into a table
 * shifts the id of every later command in it.
 */
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/menus/native_menu.hpp"

namespace quillet::ui {
namespace {

// Commands in id order inside their ranges.
constexpr CommandKind kFileItems[] = {
    CommandKind::NewProject,       CommandKind::NewAudioTrack,   CommandKind::OpenProject,
    CommandKind::ImportAudio,      CommandKind::LoadDemoSession, CommandKind::SaveProject,
    CommandKind::SaveProjectAs,    CommandKind::ExportMixWav24,  CommandKind::ExportMixM4a,
    CommandKind::ExportMixWav16,   CommandKind::ExportMixWav32f, CommandKind::ExportMixFlac,
    CommandKind::ExportSelWav24,   CommandKind::ExportSelFlac,   CommandKind::ExportSelM4a,
    CommandKind::ExportStemsWav24, CommandKind::ExportStemsFlac, CommandKind::ExportStemsM4a,
    CommandKind::ExportByMarkers,
};
// Example: Copy is at place 3 here, so its id is 203. The table's 18 entries use ids 200 to 217.
constexpr CommandKind kEditItems[] = {
    CommandKind::Undo,
    CommandKind::Redo,
    CommandKind::Cut,
    CommandKind::Copy,
    CommandKind::PasteAtPlayhead,
    CommandKind::DuplicateClip,
    CommandKind::DeleteSelection,
    CommandKind::RippleDelete,
    CommandKind::SelectAll,
    CommandKind::SplitAtPlayhead,
    CommandKind::TrimStartToPlayhead,
    CommandKind::TrimEndToPlayhead,
    CommandKind::QuickFadeIn,
    CommandKind::QuickFadeOut,
    CommandKind::AddMarker,
    CommandKind::ToggleVolumeAutomation,
    CommandKind::ToggleAutoCrossfade,
    CommandKind::ToggleZeroCrossingSnap,
};
constexpr CommandKind kEffectItems[] = {
    CommandKind::OpenAudioUnits,    CommandKind::ShowMasterBus,
    CommandKind::LoudnessNormalize, CommandKind::TruncateSilence,
    CommandKind::ChangeTempo,       CommandKind::ChangePitch,
    CommandKind::ChangeSpeed,       CommandKind::Amplify,
    CommandKind::PeakNormalize,     CommandKind::FadeIn,
    CommandKind::FadeOut,           CommandKind::Reverse,
    CommandKind::SilenceSelection,  CommandKind::InvertPolarity,
    CommandKind::RemoveDcOffset,    CommandKind::CaptureNoiseProfile,
    CommandKind::ReduceNoise,
};
constexpr CommandKind kGenerateItems[] = {
    CommandKind::GenerateTone,
    CommandKind::GenerateChirp,
    CommandKind::GenerateNoise,
    CommandKind::GenerateSilence,
};
constexpr CommandKind kViewItems[] = {
    CommandKind::ZoomIn,          CommandKind::ZoomOut,         CommandKind::ZoomToSelectionOrFit,
    CommandKind::ZoomFitAll,      CommandKind::ToggleInspector, CommandKind::ToggleAutoScroll,
    CommandKind::ToggleSmartSnap, CommandKind::ToggleDarkMode,
};
constexpr CommandKind kAudioItems[] = {
    CommandKind::PlayTestSound,
    CommandKind::RefreshAudioDevices,
    CommandKind::UseSystemDefaultOutput,
    CommandKind::ToggleMonoMonitor,
};

// Returns the command at `id`'s place in `items`, with argument 0, when `id` falls in [first,
// first + N).
template <std::size_t N>
std::optional<Command> in_range(std::uint32_t id, std::uint32_t first,
                                const CommandKind (&items)[N]) {
    // `id < first` is tested first so that the unsigned `id - first` cannot wrap around to a huge
    // value and pass the bound.
    if (id < first || id - first >= N)
        return std::nullopt;
    return Command{items[id - first], 0};
}

// The first id of the range holding `kind`, and its place in it.
template <std::size_t N>
std::optional<std::uint32_t> id_in_range(CommandKind kind, std::uint32_t first,
                                         const CommandKind (&items)[N]) {
    // Linear search; the first matching place gives the id.
    for (std::size_t i = 0; i < N; ++i) {
        if (items[i] == kind)
            return first + static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

}  // namespace

// Returns 0 for a kind that has no fixed id, no base and no place in any table. The argument is
// cast to 32 bits and added to its base as it is.
std::uint32_t menu_item_id(const Command& command) {
    switch (command.kind) {
        case CommandKind::OpenAudioDevices:
            return 1;
        case CommandKind::ToggleShortcutSheet:
            return 2;
        case CommandKind::OpenQuickSetup:
            return 3;
        case CommandKind::StartQuickTour:
            return 6;
        case CommandKind::CheckForUpdates:
            return 7;
        case CommandKind::SetLanguage:
            return 10 + static_cast<std::uint32_t>(command.argument);
        case CommandKind::SetKeymap:
            return 20 + static_cast<std::uint32_t>(command.argument);
        case CommandKind::SelectOutputDevice:
            return 700 + static_cast<std::uint32_t>(command.argument);
        case CommandKind::SelectInputDevice:
            return 800 + static_cast<std::uint32_t>(command.argument);
        default:
            break;
    }
    // All six searches run, and the first range in this order that holds the kind gives the id.
    // Example: ExportMixFlac sits at place 11 of the File table, so it gets 111.
    for (auto found :
         {id_in_range(command.kind, 100, kFileItems), id_in_range(command.kind, 200, kEditItems),
          id_in_range(command.kind, 300, kEffectItems),
          id_in_range(command.kind, 400, kGenerateItems),
          id_in_range(command.kind, 500, kViewItems),
          id_in_range(command.kind, 600, kAudioItems)}) {
        if (found)
            return *found;
    }
    return 0;
}

// Returns nullopt for an id that no fixed case, argument range or table accepts, 0 included.
std::optional<Command> command_for_menu_id(std::uint32_t id) {
    switch (id) {
        case 1:
            return Command{CommandKind::OpenAudioDevices, 0};
        case 2:
            return Command{CommandKind::ToggleShortcutSheet, 0};
        case 3:
            return Command{CommandKind::OpenQuickSetup, 0};
        case 6:
            return Command{CommandKind::StartQuickTour, 0};
        case 7:
            return Command{CommandKind::CheckForUpdates, 0};
        default:
            break;
    }
    // These bounds cap the argument ranges at languages 0 to 4, keymaps 0 to 3, and 64 devices in
    // each direction (0 to 63).
    if (id >= 10 && id <= 14)
        return Command{CommandKind::SetLanguage, id - 10};
    if (id >= 20 && id <= 23)
        return Command{CommandKind::SetKeymap, id - 20};
    if (id >= 700 && id <= 763)
        return Command{CommandKind::SelectOutputDevice, id - 700};
    if (id >= 800 && id <= 863)
        return Command{CommandKind::SelectInputDevice, id - 800};
    // Each table's bound is its own size, so an id past a table's last place maps to nothing even
    // though it lies below the next range's base.
    for (auto found : {in_range(id, 100, kFileItems), in_range(id, 200, kEditItems),
                       in_range(id, 300, kEffectItems), in_range(id, 400, kGenerateItems),
                       in_range(id, 500, kViewItems), in_range(id, 600, kAudioItems)}) {
        if (found)
            return found;
    }
    return std::nullopt;
}

}  // namespace quillet::ui
