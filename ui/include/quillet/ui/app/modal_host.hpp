// The application record's side of the modal layer: at most one dialog at a
// time, drawn over the interface from `App::pending_modal`, and the carrying
// out of what the user asked for. The dialogs themselves (windows and bodies)
// are in `quillet/ui/dialogs/modal_layer.hpp` and never see the record.
//
// Each frame the dialog's body edits a working copy of the pending dialog and
// reports through flags owned by the layer for that frame; after the body
// exactly one of three things happens: the result runs and the dialog closes,
// the dialog closes, or the edited copy is kept for the next frame. A rescan
// request and a plug-in to add are carried out after that, in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "quillet/ui/dialogs/modal_layer.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"

namespace quillet::gui {
class Gui;
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// A dialog body, drawn inside the window of the open dialog.
using ModalBody = std::function<void(ModalEnv&, gui::Ui&)>;

// Opens the plug-in browser for a track or the master bus (none); starts a
// plug-in scan unless one runs.
void open_au_browser(App& app, std::optional<std::uint64_t> target);

// The layer treats the pending dialog in this order: the rule that forces the
// update window while an update is required; the quick setup overlay; an
// ordinary dialog in its window; the update window.
void force_required_update(App& app);
void show_quick_setup_overlay(App& app, gui::Gui& gui);
void show_update_window(App& app, gui::Gui& gui);
// The pending dialog's window (title, size, close button) around `draw_body`,
// then the end of the dialog's frame.
void show_modal_window(App& app, gui::Gui& gui, const ModalBody& draw_body);

// The end of a dialog's frame, in the order the layer keeps (see above).
void finish_modal_frame(App& app, PendingModal working_copy, ModalFlags flags);
// The result of a dialog whose main action was taken.
void carry_out_modal_result(App& app, const PendingModal& modal);
// The audio system as the Audio Devices dialog shows it.
AudioStateView audio_state_view(const App& app);
// Carries out what the Audio Devices dialog asked (its Refresh renews the
// dialog's own lists in `working`).
void carry_out_device_request(App& app, PendingModal& working, const DeviceRequest& request);
// Removes the marker of this id (one undo step) and reports "Deleted marker.",
// also when it is gone already.
void delete_marker(App& app, std::uint64_t marker_id);
// Appends the requested plug-in to its chain (undoable); a request for a track
// that is gone is dropped without a word.
void carry_out_au_add_request(App& app, const AuAddRequest& request);

}  // namespace quillet::ui
