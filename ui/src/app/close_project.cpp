#include "quillet/ui/app/close_project.hpp"

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/app/file_operations.hpp"

namespace quillet::ui {

void close_project_now(App& app, CloseReason reason,
                       const std::optional<std::filesystem::path>& project_file) {
    app.close_after_save.reset();
    switch (reason) {
        case CloseReason::NewProject:
            new_project(app);
            break;
        case CloseReason::OpenProject:
            if (project_file) {
                open_project_file(app, *project_file);
            } else {
                open_project_dialog(app);
            }
            break;
        case CloseReason::Quit:
            app.quit_confirmed = true;
            break;
    }
}

bool has_work_to_lose(const App& app) {
    const core::Project& p = app.project;
    // An empty project without a file has nothing a save would keep, even
    // when marked unsaved (its rate followed the device at start-up).
    return p.dirty && !(p.tracks.empty() && p.markers.empty() && !p.path);
}

void request_close(App& app, CloseReason reason,
                   std::optional<std::filesystem::path> project_file) {
    // The take becomes part of the project before anything is decided.
    if (read_engine(app).recording)
        stop_recording(app);
    if (!has_work_to_lose(app)) {
        close_project_now(app, reason, project_file);
        return;
    }
    app.pending_modal = SaveChangesModal{app.project.name, reason, std::move(project_file), true};
}

void answer_save_changes(App& app, const SaveChangesModal& prompt) {
    if (!prompt.save) {
        close_project_now(app, prompt.reason, prompt.project_file);
        return;
    }
    app.close_after_save = CloseAfterSave{prompt.reason, prompt.project_file, false};
    save_project(app, false);
}

void save_finished_for_close(App& app, bool saved) {
    if (!app.close_after_save || !app.close_after_save->save_started)
        return;
    const CloseAfterSave waiting = std::move(*app.close_after_save);
    app.close_after_save.reset();
    // A failed save keeps the project open: its error is on the status line.
    // An edit made while the save ran is not in the file either.
    if (saved && !app.project.dirty)
        close_project_now(app, waiting.reason, waiting.project_file);
}

void answer_close_requests(App& app, gui::Gui& gui) {
    const bool asked = gui.take_request(gui::WindowRequest::Close) || gui.input().close_requested;
    if (asked && !app.quit_confirmed)
        request_close(app, CloseReason::Quit);
    if (app.close_after_save && !app.close_after_save->save_started && !file_dialog_open(app))
        app.close_after_save.reset();
    if (app.quit_confirmed)
        gui.request(gui::WindowRequest::Close);
}

}  // namespace quillet::ui
