// The quick setup overlay. Its steps are not drawn yet: the overlay shows its
// window, with its title over an empty body, and keeps its keys to itself.
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/modal_host.hpp"

namespace quillet::ui {
namespace {

void draw_quick_setup(ModalEnv& /*env*/, gui::Ui& /*ui*/) {}

}  // namespace

void show_quick_setup_overlay(App& app, gui::Gui& gui) {
    show_modal_window(app, gui, draw_quick_setup);
}

}  // namespace quillet::ui
