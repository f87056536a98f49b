#include "quillet/ui/app/close_project.hpp"

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/app/file_operations.hpp"

namespace quillet::ui {

void close_project_now(App& app, CloseReason reason) {
    app.close_after_save.reset();
    switch (reason) {
        case CloseReason::NewProject:
            new_project(app);
            break;
        case CloseReason::OpenProject:
            open_project_dialog(app);
            break;
        case CloseReason::Quit:
            app.quit_confirmed = true;
            break;
    }
}

void request_close(App& app, CloseReason reason) {
    // The take becomes part of the project before anything is decided.
    if (read_engine(app).recording)
        stop_recording(app);
    if (!app.project.dirty) {
        close_project_now(app, reason);
        return;
    }
    app.pending_modal = SaveChangesModal{app.project.name, reason, true};
}

void answer_save_changes(App& app, const SaveChangesModal& prompt) {
    if (!prompt.save) {
        close_project_now(app, prompt.reason);
        return;
    }
    app.close_after_save = CloseAfterSave{prompt.reason, false};
    save_project(app, false);
}

void save_finished_for_close(App& app, bool saved) {
    if (!app.close_after_save || !app.close_after_save->save_started)
        return;
    const CloseReason reason = app.close_after_save->reason;
    app.close_after_save.reset();
    // A failed save keeps the project open: its error is on the status line.
    // An edit made while the save ran is not in the file either.
    if (saved && !app.project.dirty)
        close_project_now(app, reason);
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
