// Replacing or ending a project with unsaved changes: New Project, Open, a
// project file dropped on the window, Quit and the window's close button ask
// first whether to save.
//
// A running recording is stopped first and its take kept. With nothing
// unsaved the action goes on at once; so it does for a project that holds
// nothing to lose (no track, no marker, no file), though it may be marked
// unsaved (the start-up project is, when its rate follows the device).
// Otherwise "Save changes to “{}” before closing?" opens in the modal layer. Don't Save goes on,
// Cancel leaves everything as it was, and Save runs the ordinary save (Save As for a project
// without a file) and goes on only once that save has succeeded. A quit
// signal from the system is no request: it ends the program without asking.
#pragma once

#include <filesystem>
#include <optional>

#include "quillet/ui/dialogs/pending_modal.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// The action waiting for the save the prompt started.
struct CloseAfterSave {
    CloseReason reason = CloseReason::Quit;
    std::optional<std::filesystem::path> project_file;
    // The save job has started (for an untitled project, once a file was chosen).
    bool save_started = false;
};

// Asks before `reason` replaces or ends a project with unsaved changes, or
// goes on at once. Opening a project opens `project_file` when one is given,
// else asks for one with the open dialog.
void request_close(App& app, CloseReason reason,
                   std::optional<std::filesystem::path> project_file = std::nullopt);
// The project holds changes that closing it would lose.
bool has_work_to_lose(const App& app);
// The prompt's main action: save first, or go on without saving.
void answer_save_changes(App& app, const SaveChangesModal& prompt);
// What the close waits for: the prompt's save has ended, successfully or not.
void save_finished_for_close(App& app, bool saved);
// Goes on with `reason` without asking.
void close_project_now(App& app, CloseReason reason,
                       const std::optional<std::filesystem::path>& project_file = std::nullopt);

// Frame, last step: the window's close requests (the close button, Quit from
// the menu or its key, the desktop's close) become a quit request; a quit
// that may go on ends the loop after this frame. A Save As whose file dialog
// was cancelled drops the action that waited for it.
void answer_close_requests(App& app, gui::Gui& gui);

}  // namespace quillet::ui
