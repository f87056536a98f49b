// The dialogs of the modal layer: each kind's window and body.
//
// Index:
//   [SECTION] Windows
//   [SECTION] Bodies
#include "quillet/ui/dialogs/modal_layer.hpp"

#include "dialog_bodies.hpp"

#include "quillet/engine/audio_device.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/plugins/au_browser.hpp"
#include "quillet/ui/shortcuts/shortcut_sheet.hpp"

namespace quillet::ui {
namespace {

// Overloaded merges the call operators of several lambdas into one visitor, so std::visit calls
// the lambda whose parameter matches the held alternative.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// The deduction guide lets Overloaded{...} take its base types from the lambdas given.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// [SECTION] Windows -------------------------------------------------------------

ModalWindowShape modal_window_shape(const PendingModal& modal, Language l) {
    // Builds the shape with a 450 px maximum width and no fixed size unless the caller asks for
    // them.
    auto shape = [&](std::string_view title, const char* id, float max_width = 450.0f,
                     std::optional<gui::Vec2> fixed = std::nullopt) {
        return ModalWindowShape{std::string(title), id, max_width, fixed};
    };
    // Every lambda takes one specific alternative and there is no catch-all, so each kind
    // PendingModal can hold needs a case here or the visit fails to compile.
    return std::visit(
        Overloaded{
            [&](const GenerateToneModal&) {
                return shape(texts::kGenerateToneTitle(l), "generate_tone");
            },
            [&](const GenerateChirpModal&) {
                return shape(texts::kGenerateChirpTitle(l), "generate_chirp");
            },
            [&](const GenerateNoiseModal&) {
                return shape(texts::kGenerateNoiseTitle(l), "generate_noise");
            },
            [&](const AmplifyModal&) { return shape(texts::kAmplifyTitle(l), "amplify"); },
            [&](const PeakNormalizeModal&) {
                return shape(texts::kPeakNormalizeTitle(l), "peak_normalize");
            },
            [&](const LoudnessNormalizeModal&) {
                return shape(texts::kLoudnessNormalizeTitle(l), "loudness_normalize");
            },
            [&](const TruncateSilenceModal&) {
                return shape(texts::kTruncateSilenceTitle(l), "truncate_silence");
            },
            [&](const AudioDevicesModal&) {
                // The devices title is formatted with the audio system's name, and the window is
                // widened to 540 px.
                return shape(texts::kAudioDevicesTitle.format(l, engine::kAudioSystemName),
                             "audio_devices", 540.0f);
            },
            [&](const EditMarkerModal&) {
                return shape(texts::kEditMarkerTitle(l), "edit_marker");
            },
            [&](const ExportByMarkersModal&) {
                return shape(texts::kExportByMarkersTitle(l), "export_by_markers");
            },
            [&](const TimePitchModal&) { return shape(texts::kTimePitchTitle(l), "time_pitch"); },
            [&](const AudioUnitsModal&) {
                // The plugin browser gets a fixed 580 × 500 size on top of its width; the shortcut
                // sheet below likewise gets 720 × 560.
                return shape(texts::kAudioUnitsTitle.format(l, native::kPluginFormatName),
                             "audio_units", 580.0f, gui::Vec2{580.0f, 500.0f});
            },
            [&](const ShortcutSheetModal&) {
                return shape(texts::kShortcutSheetTitle(l), "shortcut_sheet", 720.0f,
                             gui::Vec2{720.0f, 560.0f});
            },
            [&](const QuickSetupModal&) {
                return shape(texts::kQuickSetupTitle(l), "quick_setup");
            },
            [&](const SoftwareUpdateModal&) {
                return shape(texts::kSoftwareUpdateTitle(l), "software_update");
            },
            [&](const SaveChangesModal&) { return shape("Quillet", "save_changes", 520.0f); },
        },
        modal);
}

// [SECTION] Bodies --------------------------------------------------------------

// The dialogs' bodies. A dialog whose body this build does not draw shows its
// title over an empty body; the quick setup and the update window are drawn
// by windows of their own.
void draw_modal(ModalEnv& env, gui::Ui& ui) {
    // The visit runs on the modal held by env, so each body edits that modal's fields in place.
    std::visit(Overloaded{
                   [&](GenerateToneModal& m) { draw_generate_tone(env, m, ui); },
                   [&](GenerateChirpModal& m) { draw_generate_chirp(env, m, ui); },
                   [&](GenerateNoiseModal& m) { draw_generate_noise(env, m, ui); },
                   [&](AmplifyModal& m) { draw_amplify(env, m, ui); },
                   [&](PeakNormalizeModal& m) { draw_peak_normalize(env, m, ui); },
                   [&](LoudnessNormalizeModal& m) { draw_loudness_normalize(env, m, ui); },
                   [&](TruncateSilenceModal& m) { draw_truncate_silence(env, m, ui); },
                   [&](TimePitchModal& m) { draw_time_pitch(env, m, ui); },
                   [&](EditMarkerModal& m) { draw_edit_marker(env, m, ui); },
                   [&](ExportByMarkersModal& m) { draw_export_by_markers(env, m, ui); },
                   [&](AudioDevicesModal& m) { draw_audio_devices(env, m, ui); },
                   [&](SaveChangesModal& m) { draw_save_changes(env, m, ui); },
                   [&](ShortcutSheetModal&) {
                       // The sheet draws from the language, palette and keymap in env and returns
                       // its answer instead of editing a modal.
                       const SheetAnswer answer = draw_shortcut_sheet(
                           ui, SheetView{env.language, &env.palette, env.keymap});
                       // The chosen keymap is copied into the flags on every frame the sheet is
                       // drawn.
                       env.flags.keymap = answer.chosen;
                       // Or-ing keeps a close request already set this frame instead of clearing
                       // it.
                       env.flags.close = env.flags.close || answer.close;
                   },
                   [&](AudioUnitsModal& m) {
                       // When env.au_effects is null, the browser gets kNone, an empty optional
                       // declared static so it lasts beyond this call.
                       static const std::optional<std::vector<au::AuEffectInfo>> kNone;
                       const AuBrowserContext context{env.language, env.palette,
                                                      env.au_effects ? *env.au_effects : kNone,
                                                      env.au_scan_running, env.project};
                       // The browser writes its requests into env.flags directly.
                       draw_au_browser(ui, m, context, env.flags);
                   },
                   [](auto&) {},
               },
               env.modal);
}

}  // namespace quillet::ui
