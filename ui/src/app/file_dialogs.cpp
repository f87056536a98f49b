/*
 * Runs one file dialog at a time and hands its answer to the continuation given when it opened.
 * show_file_dialog ignores a request while a dialog is open. The answer comes from a desktop
 * dialog checked by poll_file_dialog or from the in-app window drawn by show_file_dialog_window.
 * Both end through answer_file_dialog, which clears the dialog state before it calls the
 * continuation.
 */
#include "quillet/ui/app/file_dialogs.hpp"

#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

namespace fs = std::filesystem;

void show_file_dialog(App& app, FileDialogRequest request, FileDialogContinuation on_chosen) {
    if (app.file_dialog)
        return;
    app.file_dialog = start_file_dialog(std::move(request), app.repaint);
    app.file_dialog_answer = std::move(on_chosen);
}

bool file_dialog_open(const App& app) {
    return app.file_dialog != nullptr;
}

void answer_file_dialog(App& app, std::vector<fs::path> chosen) {
    // The dialog ends first: the continuation may open the next one.
    const std::shared_ptr<FileDialogSession> session = std::move(app.file_dialog);
    app.file_dialog.reset();
    FileDialogContinuation on_chosen = std::move(app.file_dialog_answer);
    app.file_dialog_answer = nullptr;
    // An empty choice, as from a cancelled dialog, drops the continuation without calling it.
    if (session && !chosen.empty() && on_chosen)
        on_chosen(app, std::move(chosen));
}

void poll_file_dialog(App& app) {
    if (!app.file_dialog)
        return;
    if (auto chosen = take_desktop_answer(*app.file_dialog))
        answer_file_dialog(app, std::move(*chosen));
}

void show_file_dialog_window(App& app, gui::Gui& gui) {
    if (!app.file_dialog)
        return;
    // The dialog may end inside: keep its session alive for the frame.
    const std::shared_ptr<FileDialogSession> session = app.file_dialog;
    if (auto chosen = show_in_app_file_dialog(*session, gui, app.language, app.palette))
        answer_file_dialog(app, std::move(*chosen));
}

}  // namespace quillet::ui
