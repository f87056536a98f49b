// The record's side of the quick setup: each frame the overlay runs the
// wizard's keys, draws it, applies a theme request and carries out its end.
#pragma once

#include "quillet/ui/dialogs/quick_setup.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// The end of the wizard: Finish, Load Demo and Open Audio Files write the
// three preference files and install the chosen language's fonts; then the
// status line (Finish), the demo (Load Demo) or the import dialog (Open Audio
// Files, never followed by the tour); Finish and Load Demo start the tour at
// its first step when the follow-up box is ticked. Cancel restores the
// language, theme (with its palette) and keymap of the opening and writes
// nothing.
void finish_quick_setup(App& app, gui::Gui& gui, const QuickSetupModal& wizard,
                        QuickSetupAction action);

}  // namespace quillet::ui
