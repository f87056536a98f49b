// The application record's one file dialog: opening it, and handing the
// answer to the continuation inside a frame, only when the user confirmed (a
// cancelled dialog changes nothing). Asking for another dialog while one is
// open does nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "quillet/ui/dialogs/file_dialog.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// Runs with the chosen paths (at least one) when the user confirmed.
using FileDialogContinuation =
    std::function<void(App& app, std::vector<std::filesystem::path> chosen)>;

// Opens the dialog, unless one is open already.
void show_file_dialog(App& app, FileDialogRequest request, FileDialogContinuation on_chosen);
// A file dialog is open.
bool file_dialog_open(const App& app);
// Ends the open dialog and runs its continuation with `chosen` (nothing when
// empty).
void answer_file_dialog(App& app, std::vector<std::filesystem::path> chosen);

// Frame: runs the continuation of a desktop dialog that has been answered.
void poll_file_dialog(App& app);
// Frame: draws the in-app dialog while it is open, and answers it.
void show_file_dialog_window(App& app, gui::Gui& gui);

}  // namespace quillet::ui
