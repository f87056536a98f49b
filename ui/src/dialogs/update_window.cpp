// The software update window and the rule that forces it. No update check
// reports a required update yet, so nothing forces the window; when opened, it
// shows its title over an empty body.
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/dialogs/modal_layer.hpp"

namespace quillet::ui {
namespace {

void draw_update_window(ModalEnv& /*env*/, gui::Ui& /*ui*/) {}

}  // namespace

void force_required_update(App& /*app*/) {}

void show_update_window(App& app, gui::Gui& gui) {
    show_modal_window(app, gui, draw_update_window);
}

}  // namespace quillet::ui
