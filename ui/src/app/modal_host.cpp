// The modal layer on the application record: the open dialog each frame, and
// the results of dialogs.
//
// Index:
//   [SECTION] Opening
//   [SECTION] Results
//   [SECTION] Adding a plug-in
//   [SECTION] The layer
#include "quillet/ui/app/modal_host.hpp"

#include <fmt/format.h>

#include "quillet/au/au_registry.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/audio_system.hpp"
#include "quillet/ui/app/edit_state.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/app/generators.hpp"
#include "quillet/ui/app/offline_effects.hpp"
#include "quillet/ui/app/output_device.hpp"
#include "quillet/ui/app/plugin_scan.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/shortcuts/shortcut_sheet.hpp"
#include "quillet/ui/text/engine_error_text.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"

namespace quillet::ui {
namespace {

// Merges the lambdas into one visitor whose overloaded operator() picks the variant alternative;
// both std::visit calls below use it.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduction guide, so that Overloaded{...} deduces its base lambda types from the braces.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// [SECTION] Opening -------------------------------------------------------------

void open_au_browser(App& app, std::optional<std::uint64_t> target) {
    // Assigning replaces any dialog already pending; show_modal_layer draws it from the next frame
    // on.
    AudioUnitsModal browser;
    browser.target = target;
    app.pending_modal = browser;
    // A list already scanned is shown as it is; the browser's Rescan renews it.
    if (!app.au_effects && !app.au_scan_running)
        start_au_scan(app);
}

// [SECTION] Results -------------------------------------------------------------

void carry_out_modal_result(App& app, const PendingModal& modal) {
    // Language and rate are read once, before any branch changes the project.
    const Language l = app.language;
    const std::uint32_t rate = app.project.sample_rate;
    std::visit(
        Overloaded{
            [&](const GenerateToneModal& m) {
                // The clip name is built in the user's language from the chosen frequency; the
                // chirp below does the same with its start and end.
                std::string name = texts::kToneClipName.format(l, m.frequency_hz);
                insert_generated_clip(
                    app, generate_tone(std::move(name), rate, m.wave, m.frequency_hz, m.amplitude,
                                       m.duration_secs));
            },
            [&](const GenerateChirpModal& m) {
                std::string name = texts::kChirpClipName.format(l, m.start_hz, m.end_hz);
                insert_generated_clip(app, generate_chirp(std::move(name), rate, m.start_hz,
                                                          m.end_hz, m.amplitude, m.duration_secs));
            },
            [&](const GenerateNoiseModal& m) {
                // The noise clip's name is a fixed text, not formatted in the user's language like
                // the tone and chirp names.
                insert_generated_clip(
                    app, generate_noise("White Noise", rate, m.amplitude, m.duration_secs));
            },
            [&](const AmplifyModal& m) {
                // The name given here is what the status line shows, both on success and in the
                // failure text.
                apply_offline_effect(app, Effect{Effect::Amplify{m.gain_db}}, "Amplify");
            },
            [&](const PeakNormalizeModal& m) {
                apply_offline_effect(app, Effect{Effect::PeakNormalize{m.target_dbfs}},
                                     "Peak Normalize");
            },
            [&](const LoudnessNormalizeModal& m) {
                apply_offline_effect(
                    app, Effect{Effect::LoudnessNormalize{m.target_lufs, m.max_peak_db}},
                    texts::kLoudnessEffectName.format(l, m.target_lufs));
            },
            [&](const TruncateSilenceModal& m) {
                // The core does the edit; on failure the error is logged and shown, and the
                // spectrogram cache is left as it was.
                auto result = app.project.truncate_silence(m.settings);
                if (!result) {
                    log_core_error("truncating silence", result.error());
                    set_status_message(
                        app,
                        texts::kTruncateSilenceFailed.format(l, core_error_text(l, result.error())),
                        true);
                    return;
                }
                // Cleared only after a successful change, because the audio under the timeline is
                // now different.
                clear_spectrogram_cache(app);
                set_status_message(
                    app,
                    texts::kTruncatedSilence.format(l, result->gaps, result->removed_secs,
                                                    result->total_secs, result->kept_secs),
                    false);
            },
            [&](const EditMarkerModal& m) {
                // A name of only white space is ignored: the marker keeps its old name and no
                // status appears.
                const std::string name(base::trim_unicode_white_space(m.name));
                if (name.empty())
                    return;
                rename_marker(app.project, m.marker_id, name);
                set_status_message(app, texts::kRenamedMarker.format(l, name), false);
            },
            [&](const ExportByMarkersModal& m) {
                export_by_markers(app, m.format, m.include_intro);
            },
            [&](const TimePitchModal& m) {
                std::string label;
                float value = 0.0f;
                // Each mode reads its own field, for example Pitch with semitones 3 gives value 3;
                // value stays 0 if the mode matches no case.
                switch (m.mode) {
                    case core::TimePitchMode::Tempo:
                        label = texts::kChangeTempoLabel.format(l, m.tempo);
                        value = m.tempo;
                        break;
                    case core::TimePitchMode::Pitch:
                        label = texts::kChangePitchLabel.format(l, m.semitones);
                        value = m.semitones;
                        break;
                    case core::TimePitchMode::Speed:
                        label = texts::kChangeSpeedLabel.format(l, m.speed);
                        value = m.speed;
                        break;
                }
                // The label names the change in both the log and the status line; *result is
                // passed into the success text.
                auto result = app.project.apply_time_pitch(m.mode, value);
                if (!result) {
                    log_core_error(label, result.error());
                    set_status_message(app,
                                       texts::kTimePitchFailed.format(
                                           l, label, core_error_text(l, result.error())),
                                       true);
                    return;
                }
                clear_spectrogram_cache(app);
                set_status_message(app, texts::kAppliedTimePitch.format(l, label, *result), false);
            },
            // These act from their bodies; their main action only closes them.
            [](const AudioDevicesModal&) {},
            [](const AudioUnitsModal&) {},
            [](const ShortcutSheetModal&) {},
            [](const QuickSetupModal&) {},
            [](const SoftwareUpdateModal&) {},
            [&](const SaveChangesModal& m) { answer_save_changes(app, m); },
        },
        modal);
}

// [SECTION] Adding a plug-in ----------------------------------------------------

namespace {

// The editor of a slot just added opens (its unit is created off this thread);
// without a window the unit is created in the background, so that playback
// finds it ready.
void open_added_plugin(App& app, const settings::AuPluginSlot& slot, std::string title,
                       bool open_window) {
    // Without a registry the slot still stays in the chain, but no unit is opened or preloaded.
    const auto& registry = app.audio.au_registry;
    if (!registry)
        return;
    if (open_window) {
        au::open_au_window(registry, slot, app.project.sample_rate, std::move(title));
    } else {
        au::preload_au_instance_job(registry, slot, app.project.sample_rate);
    }
}

}  // namespace

void carry_out_au_add_request(App& app, const AuAddRequest& request) {
    // The id is used up even when the request is dropped.
    const std::uint64_t slot_id = core::next_object_id();
    // The owner is the track's name or the master bus text, used in the window title and the
    // status line.
    std::string owner;
    if (request.target) {
        const core::Track* track = app.project.tracks.find(*request.target);
        // A track deleted while the request was pending drops it before any undo step is pushed,
        // so history gains nothing.
        if (track == nullptr)
            return;
        owner = track->name;
    } else {
        owner = std::string(texts::kMasterBusName(app.language));
    }
    // Undo is pushed before the chain changes, so undoing removes the new slot.
    app.project.push_undo();
    settings::AuPluginSlot slot;
    slot.id = slot_id;
    slot.component_type = request.component_type;
    slot.component_subtype = request.component_subtype;
    slot.component_manufacturer = request.component_manufacturer;
    slot.name = request.name;
    slot.manufacturer_name = request.manufacturer_name;
    slot.enabled = true;
    slot.state_revision = 0;
    if (request.target) {
        // The slot is appended to the end of the target chain, after any effects already there.
        app.project.tracks.edit_by_id(*request.target)->fx.au_plugins.push_back(slot);
    } else {
        app.project.master_fx.au_plugins.push_back(slot);
    }
    // Marked changed and published before the unit is opened or preloaded.
    app.project.mark_changed();
    publish_snapshot(app);
    open_added_plugin(app, slot, texts::kPluginWindowTitle.format(app.language, owner, slot.name),
                      request.open_ui_on_add);
    set_status_message(
        app,
        texts::kAddedAudioUnit.format(app.language, native::kPluginFormatName, request.name,
                                      request.manufacturer_name, owner),
        false);
}

// [SECTION] The layer -----------------------------------------------------------

AudioStateView audio_state_view(const App& app) {
    // Built fresh for every modal frame and handed to the dialog body through ModalEnv.
    AudioStateView v;
    // A restart that failed leaves a stopped engine behind: that runs nothing.
    v.engine_running = app.audio.engine && app.audio.engine->running();
    // Without an engine, device_rate keeps the default AudioStateView gives it.
    if (app.audio.engine)
        v.device_rate = app.audio.engine->device_rate;
    v.output_device_name = app.audio.output_device_name;
    v.follow_default = app.audio.follow_default;
    // The stored engine error is turned into text in the current language only here.
    if (app.audio.last_audio_error)
        v.audio_error = engine_error_text(app.language, *app.audio.last_audio_error);
    v.input_device_name = app.audio.input_device_name;
    v.channel_mode = app.audio.input_channel_mode;
    v.channel_index = app.audio.input_channel_index;
    return v;
}

// working is this frame's copy of the dialog, which finish_modal_frame later stores or drops.
void carry_out_device_request(App& app, PendingModal& working, const DeviceRequest& request) {
    const Language l = app.language;
    std::visit(
        Overloaded{
            [&](const DeviceRequest::RefreshDialogLists&) {
                // The dialog's own copies only: the menus keep theirs until a
                // refresh command.
                if (auto* dialog = std::get_if<AudioDevicesModal>(&working)) {
                    dialog->outputs = list_output_devices(app);
                    dialog->inputs = list_input_devices(app);
                }
            },
            [&](const DeviceRequest::PlayTestSound&) {
                // No status message unless the chime actually started.
                if (!play_test_chime(app))
                    return;
                set_status_message(
                    app,
                    texts::kPlayingTestChime.format(
                        l, app.audio.output_device_name.value_or(std::string(texts::kNoDevice(l)))),
                    false);
            },
            [&](const DeviceRequest::SelectOutput& r) { select_output_device(app, r.name); },
            [&](const DeviceRequest::SelectInput& r) {
                // Only the choice is stored here; unlike the output, no device switch is made.
                app.audio.input_device_name = r.name;
                set_status_message(app, texts::kInputChosen.format(l, r.name), false);
            },
            [&](const DeviceRequest::SelectChannels& r) {
                app.audio.input_channel_mode = r.mode;
                app.audio.input_channel_index = r.index;
                // The first field of the status argument is left defaulted; when
                // input_channel_status gives nothing, the status line is not touched.
                if (auto text = input_channel_status({{}, r.mode, r.index}, l))
                    set_status_message(app, *text, false);
            },
        },
        request.kind);
}

void delete_marker(App& app, std::uint64_t marker_id) {
    auto& markers = app.project.markers;
    const auto matches = [&](const core::Marker& m) { return m.id == marker_id; };
    // A marker that went meanwhile: nothing to undo, the same words.
    if (std::any_of(markers.begin(), markers.end(), matches)) {
        app.project.push_undo();
        // Every marker with that id is removed, not just the first one.
        std::erase_if(app.project.markers, matches);
        app.project.mark_changed();
    }
    set_status_message(app, texts::kDeletedMarker(app.language), false);
}

// Device requests act on the working copy before it is stored or dropped, so refreshed device
// lists reach the next frame.
void finish_modal_frame(App& app, PendingModal working_copy, ModalFlags flags) {
    if (flags.device)
        carry_out_device_request(app, working_copy, *flags.device);
    if (flags.seek_to && app.audio.engine)
        seek_engine(app, *flags.seek_to);
    if (flags.delete_marker)
        delete_marker(app, *flags.delete_marker);
    // On apply the pending dialog is cleared before the result runs, so a dialog that the result
    // itself opens is not overwritten.
    if (flags.apply) {
        app.pending_modal.reset();
        carry_out_modal_result(app, working_copy);
    } else if (!flags.open || flags.close) {
        app.pending_modal.reset();
    } else {
        // Otherwise the copy with this frame's edits becomes the pending dialog.
        app.pending_modal = std::move(working_copy);
    }
    if (flags.keymap)
        choose_sheet_keymap(app, *flags.keymap);
    // Rescan and add run after the dialog has been stored or dropped; an add pushes its own undo
    // step.
    if (flags.rescan)
        start_au_scan(app);
    if (flags.add)
        carry_out_au_add_request(app, *flags.add);
}

// Drawing works on a copy of the pending dialog; what the body asks for is collected in flags and
// acted on only in finish_modal_frame.
void show_modal_window(App& app, gui::Gui& gui, const ModalBody& draw_body) {
    const ModalWindowShape shape = modal_window_shape(*app.pending_modal, app.language);
    PendingModal working = *app.pending_modal;
    ModalFlags flags;
    gui::DialogWindow window;
    window.title = shape.title;
    window.id = shape.id;
    window.max_width = shape.max_width;
    window.fixed_size = shape.fixed_size;
    window.font = gui.style().text.body;
    ModalEnv env{working,     app.language,    app.palette,
                 app.project, flags,           audio_state_view(app),
                 app.keymap,  &app.au_effects, app.au_scan_running};
    // The window's return becomes flags.open; a false value makes finish_modal_frame drop the
    // dialog.
    flags.open = gui.dialog_window(window, [&](gui::Ui& ui) { draw_body(env, ui); });
    // Geometry recorded during this frame's drawing is copied onto App before the flags are moved
    // away.
    app.modal_main_action_rect = flags.main_action_rect;
    app.modal_slider_tracks = flags.slider_tracks;
    app.modal_placed = flags.placed;
    finish_modal_frame(app, std::move(working), std::move(flags));
}

void show_modal_layer(App& app, gui::Gui& gui) {
    // A required update takes the place of whatever is open.
    force_required_update(app);
    if (!app.pending_modal)
        return;
    // Escape closes the open dialog in the shortcut handler, the one place that
    // judges keys over dialogs. The quick setup reads its own keys.
    if (std::holds_alternative<QuickSetupModal>(*app.pending_modal)) {
        // These two dialogs draw themselves and return early, so finish_modal_frame never runs for
        // them.
        show_quick_setup_overlay(app, gui);
        return;
    }
    if (std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal)) {
        show_update_window(app, gui);
        return;
    }
    show_modal_window(app, gui, draw_modal);
}

}  // namespace quillet::ui
