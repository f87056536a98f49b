// The modal layer: at most one dialog at a time, drawn over the interface from
// `App::pending_modal`, and the carrying out of what the user asked for.
//
// Each frame the dialog's body edits a working copy of the pending dialog and
// reports through flags owned by the layer for that frame; after the body
// exactly one of three things happens: the result runs and the dialog closes,
// the dialog closes, or the edited copy is kept for the next frame. A rescan
// request and a plug-in to add are carried out after that, in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillet/gui/geometry.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Gui;
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// The plug-in browser's request to add one scanned effect to a chain.
struct AuAddRequest {
    // The track whose chain receives it; none for the master bus.
    std::optional<std::uint64_t> target;
    std::string name;
    std::string manufacturer_name;
    std::uint32_t component_type = 0;
    std::uint32_t component_subtype = 0;
    std::uint32_t component_manufacturer = 0;
    std::uint32_t version = 0;
    bool open_ui_on_add = true;
};

// What a dialog's body reported in one frame.
struct ModalFlags {
    // Run the dialog's result, then close.
    bool apply = false;
    // Close without a result.
    bool close = false;
    // Cleared by the close button of the window's title bar.
    bool open = true;
    // Start a new plug-in scan.
    bool rescan = false;
    std::optional<AuAddRequest> add;
};

// Everything a dialog body may read and change.
struct ModalEnv {
    PendingModal& modal;
    Language language;
    const ThemePalette& palette;
    App& app;
    ModalFlags& flags;
};

// The window of a dialog kind: its title in the language, and either the widest
// it may grow to fit its content or a fixed size.
struct ModalWindowSpec {
    std::string title;
    std::string id;
    float max_width = 450.0f;
    std::optional<gui::Vec2> fixed_size;
};
ModalWindowSpec modal_window_spec(const PendingModal& modal, Language language);

// Opens the plug-in browser for a track or the master bus (none); starts a
// plug-in scan unless one runs.
void open_au_browser(App& app, std::optional<std::uint64_t> target);

// The dialog bodies.
void draw_modal(ModalEnv& env, gui::Ui& ui);

// The layer treats the pending dialog in this order: the rule that forces the
// update window while an update is required; the quick setup overlay; an
// ordinary dialog in its window; the update window.
void force_required_update(App& app);
void show_quick_setup_overlay(App& app, gui::Gui& gui);
void show_update_window(App& app, gui::Gui& gui);
// The pending dialog's window (title, size, close button) around `draw_body`,
// then the end of the dialog's frame.
void show_modal_window(App& app, gui::Gui& gui, void (*draw_body)(ModalEnv&, gui::Ui&));

// The end of a dialog's frame, in the order the layer keeps (see above).
void finish_modal_frame(App& app, PendingModal working_copy, ModalFlags flags);
// The result of a dialog whose main action was taken.
void carry_out_modal_result(App& app, const PendingModal& modal);
// Appends the requested plug-in to its chain (undoable); a request for a track
// that is gone is dropped without a word.
void carry_out_au_add_request(App& app, const AuAddRequest& request);

}  // namespace quillet::ui
