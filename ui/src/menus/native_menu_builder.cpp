// The menu bar's contents, built through the native glue from a
// `NativeMenuState`.
//
// Index:
//   [SECTION] Key equivalents by keymap preset
//   [SECTION] Item helpers
//   [SECTION] Submenus
//   [SECTION] The menu bar
//
// The application menu leaves out what a Linux desktop does not have (the
// Services submenu, hiding the application, hiding the others, showing all);
// About, Quit and the Window menu's items act on our window, and full screen
// is F11 as on every Linux desktop.
#include <fmt/format.h>

#include "quillet/native/au_host.hpp"
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/app/audio_system.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/menus/native_menu.hpp"
#include "quillet/ui/shortcuts/preset_key_names.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {
namespace {

// [SECTION] Key equivalents by keymap preset ------------------------------------

struct KeyEquivalent {
    // kNoKey keeps these defaults; an entry with an empty key is skipped by `find_in` and shows no
    // key text.
    const char* key = "";
    std::int32_t modifiers = 0;
};

// Flag combinations for the native glue. Each ⌘ is typed with Ctrl, as `menu_modifiers_of` maps
// it.
constexpr std::int32_t kCmd = QL_MENU_COMMAND;
constexpr std::int32_t kShiftCmd = QL_MENU_COMMAND | QL_MENU_SHIFT;
constexpr std::int32_t kOpt = QL_MENU_OPTION;
constexpr KeyEquivalent kNoKey{};

// The items whose keys differ between the presets. A key given to a menu item
// is taken before the shortcut handler sees it, so an item keeps no key that
// the preset's shortcuts use for something else: with "Premiere / Audition" ⌥L
// toggles the loop, and with "Audacity" ⌘2 fits the whole project.
struct PresetKeys {
    // Field order matters: `keys_of` fills these fields by position.
    KeyEquivalent import_audio;
    KeyEquivalent export_wav24;
    KeyEquivalent export_m4a;
    KeyEquivalent split;
    KeyEquivalent add_marker;
    KeyEquivalent silence;
    KeyEquivalent zoom_to_selection;
    KeyEquivalent zoom_fit_all;
    KeyEquivalent master_bus;
};

PresetKeys keys_of(KeymapPreset preset) {
    switch (preset) {
        case KeymapPreset::Premiere:
            return {{"i", kCmd}, {"e", kCmd}, {"e", kShiftCmd}, {"k", kCmd}, kNoKey,
                    kNoKey,      kNoKey,      kNoKey,           {"2", kCmd}};
        case KeymapPreset::Logic:
            return {{"i", kCmd}, {"e", kCmd}, {"e", kShiftCmd}, {"t", kCmd}, {"b", kCmd},
                    {"l", kOpt}, kNoKey,      {"0", kCmd},      {"2", kCmd}};
        case KeymapPreset::Audacity:
            return {{"i", kShiftCmd}, {"e", kShiftCmd}, kNoKey,      {"i", kCmd}, {"b", kCmd},
                    {"l", kCmd},      {"e", kCmd},      {"f", kCmd}, kNoKey};
        case KeymapPreset::Quillet:
        default:
            return {{"i", kCmd}, {"e", kCmd}, {"e", kShiftCmd}, {"k", kCmd}, kNoKey,
                    {"l", kOpt}, kNoKey,      {"0", kCmd},      {"2", kCmd}};
    }
}

// [SECTION] Item helpers --------------------------------------------------------

void begin_submenu(std::string_view title) {
    // Each begin must be paired with `ql_menu_end_submenu`. The items added in between, nested
    // submenus included, belong to this submenu.
    ql_menu_begin_submenu(menu_c_string(title).c_str());
}

void add_menu_item(std::string_view title, const Command& command, KeyEquivalent key, bool enabled,
                   bool checked = false) {
    // The item's id comes from `menu_item_id`, so `command_for_menu_id` can turn it back into the
    // command. The checked flag is passed as 1 or 0.
    ql_menu_add_item(menu_c_string(title).c_str(), menu_item_id(command), key.key, key.modifiers,
                     enabled, checked ? 1 : 0);
}

void add_menu_item(std::string_view title, CommandKind kind, KeyEquivalent key, bool enabled,
                   bool checked = false) {
    add_menu_item(title, Command{kind, 0}, key, enabled, checked);
}

void add_standard_item(std::string_view title, std::int32_t kind, KeyEquivalent key) {
    // A standard item carries a kind instead of a command id, and `pick_menu_entry` maps that kind
    // to a window request.
    ql_menu_add_standard_item(menu_c_string(title).c_str(), kind, key.key, key.modifiers);
}

// While a text field has the focus, the editing keys belong to it.
KeyEquivalent unless_typing(const NativeMenuState& state, KeyEquivalent key) {
    // The item keeps its title and its enabled state; only its key equivalent is dropped.
    return state.text_input_focused ? kNoKey : key;
}

// [SECTION] Submenus ------------------------------------------------------------

void build_language_menu(std::string_view title, Language current, Language interface) {
    begin_submenu(title);
    // Each language's label is taken in the interface language, and the current language is
    // checked. The argument is the language's value, so the ids start at 10.
    for (Language l : kAllLanguages) {
        add_menu_item(texts::kLanguageMenuEntries[static_cast<std::size_t>(l)](interface),
                      Command{CommandKind::SetLanguage, static_cast<std::uint64_t>(l)}, kNoKey,
                      true, l == current);
    }
    ql_menu_add_separator();
    add_menu_item(texts::kQuickSetupGuide(interface), CommandKind::OpenQuickSetup, kNoKey, true);
    add_menu_item(texts::kQuickTourItem(interface), CommandKind::StartQuickTour, kNoKey, true);
    ql_menu_end_submenu();
}

void build_keymap_menu(std::string_view title, KeymapPreset active) {
    begin_submenu(title);
    // This loop fixes the presets' order in the submenu. The argument is the preset's value, so
    // the ids start at 20.
    for (KeymapPreset p : {KeymapPreset::Quillet, KeymapPreset::Premiere, KeymapPreset::Logic,
                           KeymapPreset::Audacity}) {
        add_menu_item(keymap_display_name(p),
                      Command{CommandKind::SetKeymap, static_cast<std::uint64_t>(p)}, kNoKey, true,
                      p == active);
    }
    ql_menu_end_submenu();
}

void build_export_menu(std::string_view title, bool has_selection, Language l) {
    begin_submenu(title);
    add_menu_item(texts::kSelWav24Item(l), CommandKind::ExportSelWav24, kNoKey, has_selection);
    add_menu_item(texts::kSelFlacItem(l), CommandKind::ExportSelFlac, kNoKey, has_selection);
    add_menu_item(texts::kSelM4aItem(l), CommandKind::ExportSelM4a, kNoKey, has_selection);
    ql_menu_end_submenu();
}

void build_device_menu(std::string_view title, const NativeMenuState& state, Language l) {
    begin_submenu(title);
    // With no microphones a single disabled placeholder stands in, so the submenu is never empty.
    if (state.input_device_names.empty()) {
        add_menu_item(texts::kNoMicrophone(l), CommandKind::RefreshAudioDevices, kNoKey, false);
    }
    // At most kMaxMenuDevices names are listed, and each argument is the name's place in
    // `input_device_names`. A device is checked by comparing names, so two devices with the same
    // name would both show a check.
    const std::size_t n = std::min(state.input_device_names.size(), kMaxMenuDevices);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = state.input_device_names[i];
        add_menu_item(name, Command{CommandKind::SelectInputDevice, i}, kNoKey, true,
                      state.selected_input_name && *state.selected_input_name == name);
    }
    ql_menu_end_submenu();
}

// Unlike the other builders, this one takes its title from the caller. Its language, keymap,
// shortcut sheet, setup and tour items repeat the application menu's, but the shortcut sheet has
// no key here.
void build_view_menu(std::string_view title, const NativeMenuState& s) {
    const Language l = s.language;
    const PresetKeys keys = keys_of(s.keymap);
    begin_submenu(title);
    add_menu_item(texts::kZoomIn(l), CommandKind::ZoomIn, {"=", kCmd}, true);
    add_menu_item(texts::kZoomOut(l), CommandKind::ZoomOut, {"-", kCmd}, true);
    add_menu_item(texts::kZoomToSelectionItem(l), CommandKind::ZoomToSelectionOrFit,
                  keys.zoom_to_selection, true);
    add_menu_item(texts::kZoomFitAll(l), CommandKind::ZoomFitAll, keys.zoom_fit_all, true);
    ql_menu_add_separator();
    add_menu_item(texts::kShowInspectorItem(l), CommandKind::ToggleInspector, {"\\", kCmd}, true,
                  s.inspector_shown);
    add_menu_item(texts::kAutoScrollItem(l), CommandKind::ToggleAutoScroll, kNoKey, true,
                  s.auto_scroll);
    add_menu_item(texts::kSmartSnapItem(l), CommandKind::ToggleSmartSnap, kNoKey, true,
                  s.smart_snap);
    add_menu_item(texts::kDarkModeItem(l), CommandKind::ToggleDarkMode, kNoKey, true, s.dark_mode);
    ql_menu_add_separator();
    build_language_menu(texts::kLanguageMenu(l), s.language, l);
    build_keymap_menu(texts::kKeymapMenu(l), s.keymap);
    add_menu_item(texts::kKeyboardShortcutsItem(l), CommandKind::ToggleShortcutSheet, kNoKey, true);
    add_menu_item(texts::kQuickSetupGuide(l), CommandKind::OpenQuickSetup, kNoKey, true);
    add_menu_item(texts::kQuickTourItem(l), CommandKind::StartQuickTour, kNoKey, true);
    ql_menu_end_submenu();
}

// [SECTION] The menu bar --------------------------------------------------------

void build_application_menu(const NativeMenuState& s) {
    const Language l = s.language;
    begin_submenu(texts::kMenuApplication(l));
    // About is a standard item, so `pick_menu_entry` opens the in-window About box instead of
    // sending a command.
    add_standard_item(texts::kAboutQuillet(l), QL_MENU_STANDARD_ABOUT, kNoKey);
    add_menu_item(texts::kCheckForUpdates(l), CommandKind::CheckForUpdates, kNoKey, true);
    ql_menu_add_separator();
    add_menu_item(texts::kAudioDevicesItem.format(l, kAudioSystemName),
                  CommandKind::OpenAudioDevices, {",", kCmd}, true);
    build_language_menu(texts::kLanguageMenu(l), s.language, l);
    build_keymap_menu(texts::kKeymapMenu(l), s.keymap);
    add_menu_item(texts::kKeyboardShortcutsItem(l), CommandKind::ToggleShortcutSheet, {"/", kCmd},
                  true);
    add_menu_item(texts::kQuickSetupGuide(l), CommandKind::OpenQuickSetup, kNoKey, true);
    add_menu_item(texts::kQuickTourItem(l), CommandKind::StartQuickTour, kNoKey, true);
    ql_menu_add_separator();
    // ⌘Q, pressed as Ctrl+Q, asks the window to close.
    add_standard_item(texts::kQuitQuillet(l), QL_MENU_STANDARD_QUIT, {"q", kCmd});
    ql_menu_end_submenu();
}

// Mix and stem exports need tracks, and the selection exports need a selection.
void build_file_menu(const NativeMenuState& s) {
    const Language l = s.language;
    const PresetKeys keys = keys_of(s.keymap);
    begin_submenu(texts::kMenuFile(l));
    add_menu_item(texts::kNewProject(l), CommandKind::NewProject, {"n", kCmd}, true);
    add_menu_item(texts::kNewAudioTrack(l), CommandKind::NewAudioTrack, {"n", kShiftCmd}, true);
    add_menu_item(texts::kOpenProject(l), CommandKind::OpenProject, {"o", kCmd}, true);
    add_menu_item(texts::kImportAudio(l), CommandKind::ImportAudio, keys.import_audio, true);
    add_menu_item(texts::kLoadDemoSession(l), CommandKind::LoadDemoSession, kNoKey, true);
    ql_menu_add_separator();
    add_menu_item(texts::kSaveProject(l), CommandKind::SaveProject, {"s", kCmd}, true);
    add_menu_item(texts::kSaveProjectAs(l), CommandKind::SaveProjectAs, {"s", kShiftCmd}, true);
    ql_menu_add_separator();
    add_menu_item(texts::kExportMixWav24(l), CommandKind::ExportMixWav24, keys.export_wav24,
                  s.has_tracks);
    add_menu_item(texts::kExportMixM4a(l), CommandKind::ExportMixM4a, keys.export_m4a,
                  s.has_tracks);
    begin_submenu(texts::kExportOtherFormats(l));
    add_menu_item(texts::kExportWav16Item(l), CommandKind::ExportMixWav16, kNoKey, s.has_tracks);
    add_menu_item(texts::kExportWav32fItem(l), CommandKind::ExportMixWav32f, kNoKey, s.has_tracks);
    add_menu_item(texts::kExportFlacItem(l), CommandKind::ExportMixFlac, kNoKey, s.has_tracks);
    ql_menu_end_submenu();
    build_export_menu(texts::kExportSelection(l), s.has_selection, l);
    begin_submenu(texts::kExportStems(l));
    add_menu_item(texts::kStemsWav24Item(l), CommandKind::ExportStemsWav24, kNoKey, s.has_tracks);
    add_menu_item(texts::kStemsFlacItem(l), CommandKind::ExportStemsFlac, kNoKey, s.has_tracks);
    add_menu_item(texts::kStemsM4aItem(l), CommandKind::ExportStemsM4a, kNoKey, s.has_tracks);
    ql_menu_end_submenu();
    // With markers, the title shows how many there are. With none, the item is disabled.
    add_menu_item(s.marker_count > 0 ? texts::kExportByMarkersCountItem.format(l, s.marker_count)
                                     : std::string(texts::kExportByMarkersItem(l)),
                  CommandKind::ExportByMarkers, kNoKey, s.marker_count > 0);
    ql_menu_end_submenu();
}

void build_edit_menu(const NativeMenuState& s) {
    const Language l = s.language;
    const PresetKeys keys = keys_of(s.keymap);
    begin_submenu(texts::kMenuEdit(l));
    // Undo and Redo are enabled only when the history allows them, and their keys drop away while
    // a text field has the focus.
    add_menu_item(texts::kUndo(l), CommandKind::Undo, unless_typing(s, {"z", kCmd}), s.can_undo);
    add_menu_item(texts::kRedo(l), CommandKind::Redo, unless_typing(s, {"z", kShiftCmd}),
                  s.can_redo);
    ql_menu_add_separator();
    add_menu_item(texts::kCut(l), CommandKind::Cut, unless_typing(s, {"x", kCmd}), s.has_selection);
    add_menu_item(texts::kCopy(l), CommandKind::Copy, unless_typing(s, {"c", kCmd}),
                  s.has_selection);
    add_menu_item(texts::kPasteAtPlayhead(l), CommandKind::PasteAtPlayhead,
                  unless_typing(s, {"v", kCmd}), true);
    add_menu_item(texts::kDuplicateClip(l), CommandKind::DuplicateClip,
                  unless_typing(s, {"d", kCmd}), s.has_tracks);
    // Deleting needs only tracks, while ripple delete needs a selection.
    add_menu_item(texts::kDeleteSelection(l), CommandKind::DeleteSelection, kNoKey, s.has_tracks);
    add_menu_item(texts::kRippleDelete(l), CommandKind::RippleDelete, kNoKey, s.has_selection);
    add_menu_item(texts::kSelectAll(l), CommandKind::SelectAll, unless_typing(s, {"a", kCmd}),
                  s.has_tracks);
    ql_menu_add_separator();
    add_menu_item(texts::kSplitAtPlayhead(l), CommandKind::SplitAtPlayhead, keys.split,
                  s.has_tracks);
    // The trim items name the preset's key that trims without ripple, as they do.
    const PresetKeyNames& named = preset_key_names(s.keymap);
    // The title carries the preset's trim key as formatted by `linux_key_text`, yet the item
    // itself has no key equivalent.
    add_menu_item(texts::kTrimStartItem.format(l, linux_key_text(named.trim_start)),
                  CommandKind::TrimStartToPlayhead, kNoKey, s.has_tracks);
    add_menu_item(texts::kTrimEndItem.format(l, linux_key_text(named.trim_end)),
                  CommandKind::TrimEndToPlayhead, kNoKey, s.has_tracks);
    add_menu_item(texts::kQuickFadeInItem(l), CommandKind::QuickFadeIn, kNoKey, s.has_tracks);
    add_menu_item(texts::kQuickFadeOutItem(l), CommandKind::QuickFadeOut, kNoKey, s.has_tracks);
    ql_menu_add_separator();
    // Adding a marker stays enabled even without tracks.
    add_menu_item(texts::kAddMarkerItem(l), CommandKind::AddMarker, keys.add_marker, true);
    add_menu_item(texts::kToggleAutomationItem(l), CommandKind::ToggleVolumeAutomation, kNoKey,
                  s.has_tracks);
    ql_menu_add_separator();
    add_menu_item(texts::kAutoCrossfadeItem(l), CommandKind::ToggleAutoCrossfade, kNoKey, true,
                  s.auto_crossfade);
    add_menu_item(texts::kZeroCrossingItem(l), CommandKind::ToggleZeroCrossingSnap, kNoKey, true,
                  s.snap_zero_crossing);
    ql_menu_end_submenu();
}

// The plugin format's name comes from the caller; `build_native_menu` passes
// `native::kPluginFormatName`.
void build_effect_menu(const NativeMenuState& s, std::string_view plugin_format) {
    const Language l = s.language;
    const PresetKeys keys = keys_of(s.keymap);
    const bool t = s.has_tracks;
    begin_submenu(texts::kMenuEffect(l));
    add_menu_item(texts::kAudioUnitsItem.format(l, plugin_format), CommandKind::OpenAudioUnits,
                  {"p", kCmd}, true);
    add_menu_item(texts::kMasterBusItem(l), CommandKind::ShowMasterBus, keys.master_bus, true);
    ql_menu_add_separator();
    add_menu_item(texts::kLoudnessNormalizeItem(l), CommandKind::LoudnessNormalize, kNoKey, t);
    add_menu_item(texts::kTruncateSilenceItem(l), CommandKind::TruncateSilence, kNoKey, t);
    ql_menu_add_separator();
    add_menu_item(texts::kChangeTempoItem(l), CommandKind::ChangeTempo, kNoKey, t);
    add_menu_item(texts::kChangePitchItem(l), CommandKind::ChangePitch, kNoKey, t);
    add_menu_item(texts::kChangeSpeedItem(l), CommandKind::ChangeSpeed, kNoKey, t);
    ql_menu_add_separator();
    add_menu_item(texts::kAmplifyItem(l), CommandKind::Amplify, kNoKey, t);
    add_menu_item(texts::kPeakNormalizeItem(l), CommandKind::PeakNormalize, kNoKey, t);
    ql_menu_add_separator();
    add_menu_item(texts::kFadeInItem(l), CommandKind::FadeIn, kNoKey, t);
    add_menu_item(texts::kFadeOutItem(l), CommandKind::FadeOut, kNoKey, t);
    add_menu_item(texts::kReverseItem(l), CommandKind::Reverse, kNoKey, t);
    // Silencing needs a range: without one it would silence every track.
    add_menu_item(texts::kSilenceSelectionItem(l), CommandKind::SilenceSelection,
                  unless_typing(s, keys.silence), s.has_selection);
    add_menu_item(texts::kInvertPolarityItem(l), CommandKind::InvertPolarity, kNoKey, t);
    add_menu_item(texts::kRemoveDcOffsetItem(l), CommandKind::RemoveDcOffset, kNoKey, t);
    ql_menu_add_separator();
    add_menu_item(texts::kCaptureNoiseItem(l), CommandKind::CaptureNoiseProfile, kNoKey, t);
    // Noise reduction is enabled by a captured profile, not by having tracks.
    add_menu_item(texts::kReduceNoiseItem(l), CommandKind::ReduceNoise, kNoKey,
                  s.has_noise_profile);
    ql_menu_end_submenu();
}

void build_generate_menu(const NativeMenuState& s) {
    const Language l = s.language;
    begin_submenu(texts::kMenuGenerate(l));
    add_menu_item(texts::kToneItem(l), CommandKind::GenerateTone, kNoKey, true);
    add_menu_item(texts::kChirpItem(l), CommandKind::GenerateChirp, kNoKey, true);
    add_menu_item(texts::kNoiseItem(l), CommandKind::GenerateNoise, kNoKey, true);
    add_menu_item(texts::kSilenceItem(l), CommandKind::GenerateSilence, kNoKey, true);
    ql_menu_end_submenu();
}

void build_audio_menu(const NativeMenuState& s) {
    const Language l = s.language;
    begin_submenu(texts::kMenuAudio(l));
    add_menu_item(texts::kDeviceSettingsItem(l), CommandKind::OpenAudioDevices, kNoKey, true);
    add_menu_item(texts::kPlayTestSoundItem(l), CommandKind::PlayTestSound, kNoKey, true);
    add_menu_item(texts::kRefreshDevicesItem(l), CommandKind::RefreshAudioDevices, kNoKey, true);
    ql_menu_add_separator();
    add_menu_item(texts::kFollowDefaultOutputItem.format(l, kAudioSystemName),
                  CommandKind::UseSystemDefaultOutput, kNoKey, true, s.follow_system_output);
    // As with inputs, at most kMaxMenuDevices outputs are listed. One shows a check only while the
    // system default is not followed and its name equals the selected one.
    const std::size_t n = std::min(s.output_device_names.size(), kMaxMenuDevices);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = s.output_device_names[i];
        add_menu_item(
            texts::kOutputDeviceItem.format(l, name), Command{CommandKind::SelectOutputDevice, i},
            kNoKey, true,
            !s.follow_system_output && s.selected_output_name && *s.selected_output_name == name);
    }
    ql_menu_add_separator();
    build_device_menu(texts::kInputMenu(l), s, l);
    ql_menu_add_separator();
    add_menu_item(texts::kMonoCheckItem(l), CommandKind::ToggleMonoMonitor, kNoKey, true,
                  s.mono_monitor);
    ql_menu_end_submenu();
}

void build_window_menu(const NativeMenuState& s) {
    const Language l = s.language;
    begin_submenu(texts::kMenuWindow(l));
    add_standard_item(texts::kMinimize(l), QL_MENU_STANDARD_MINIMIZE, {"m", kCmd});
    add_standard_item(texts::kWindowZoomItem(l), QL_MENU_STANDARD_ZOOM, kNoKey);
    ql_menu_add_separator();
    // F11 has no modifier flags, so `menu_key_text` shows it as "F11" and a bare F11 press matches
    // it.
    add_standard_item(texts::kFullScreenItem(l), QL_MENU_STANDARD_FULL_SCREEN, {"F11", 0});
    ql_menu_add_separator();
    add_standard_item(texts::kBringAllToFrontItem(l), QL_MENU_STANDARD_BRING_ALL_TO_FRONT, kNoKey);
    // The submenu is marked as the Windows menu while it is still open, before it is ended.
    ql_menu_mark_as_windows_menu();
    ql_menu_end_submenu();
}

}  // namespace

// Drops every NUL byte so that the C string passed to the glue is not cut short: "a\0b" becomes
// "ab".
std::string menu_c_string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\0')
            out += c;
    }
    return out;
}

// The call order fixes the order of the menus in the bar. Everything between `ql_menu_begin` and
// `ql_menu_commit` makes up one build, and each builder ends each submenu it begins.
void build_native_menu(const NativeMenuState& state) {
    ql_menu_begin();
    build_application_menu(state);
    build_file_menu(state);
    build_edit_menu(state);
    build_effect_menu(state, native::kPluginFormatName);
    build_generate_menu(state);
    build_audio_menu(state);
    build_view_menu(texts::kMenuView(state.language), state);
    build_window_menu(state);
    ql_menu_commit();
}

}  // namespace quillet::ui
