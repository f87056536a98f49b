// The body of each dialog kind that `draw_modal` draws, with the shared rows
// they are built from.
#pragma once

#include "quillet/ui/dialogs/modal_layer.hpp"

namespace quillet::gui {
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

void draw_save_changes(ModalEnv& env, SaveChangesModal& prompt, gui::Ui& ui);

}  // namespace quillet::ui
