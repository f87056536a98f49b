// The in-app file dialog: the folder's entries, a name for a save, and the
// buttons, drawn over the interface while the desktop's dialog is missing.
#include <fmt/format.h>

#include "file_dialog_session.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/jobs/job_texts.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;

// The dialog has a fixed size; the list keeps a fixed height and scrolls inside it.
constexpr gui::Vec2 kDialogSize{560.0f, 440.0f};
constexpr float kListHeight = 270.0f;

// What the user did with the dialog in this frame.
enum class Action { None, Cancel, Confirm };

// The paths a confirmation chooses, or none while it cannot be confirmed (an
// empty choice, or a file to replace that waits for a second press).
std::optional<std::vector<fs::path>> confirmed_paths(InAppDialogState& state,
                                                     const FileDialogRequest& request) {
    std::vector<fs::path> chosen;
    switch (request.kind) {
        case FileDialogKind::OpenFile:
        case FileDialogKind::OpenFiles:
            // Chosen files follow the list's order (by name), not the order they were clicked.
            for (const FolderEntry& e : state.entries) {
                // Selected folders never count for an open.
                if (!e.is_folder && state.selected.count(e.name))
                    chosen.push_back(state.folder / e.name);
            }
            break;
        case FileDialogKind::ChooseFolder: {
            // A selected folder, else the one shown.
            fs::path folder = state.folder;
            for (const FolderEntry& e : state.entries) {
                if (e.is_folder && state.selected.count(e.name))
                    folder = state.folder / e.name;
            }
            chosen.push_back(folder);
            break;
        }
        case FileDialogKind::SaveFile: {
            const std::string& name = state.file_name;
            // Empty names, "." , ".." and names with a slash are refused, so the target is a
            // direct child of the shown folder.
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
                break;
            const fs::path target = state.folder / name;
            std::error_code ec;
            // The first confirm on an existing file only records it and shows the warning; a
            // second confirm with the same target goes through. An error from `exists` is treated
            // as no file.
            if (fs::exists(target, ec) && state.confirm_replace != target) {
                state.confirm_replace = target;
                return std::nullopt;
            }
            chosen.push_back(target);
            break;
        }
    }
    // For example, an open with no file selected gives nothing and leaves the dialog showing.
    if (chosen.empty())
        return std::nullopt;
    return chosen;
}

void enter_folder(InAppDialogState& state, const FileDialogRequest& request, fs::path folder) {
    read_folder(state, request, std::move(folder));
}

// One row of the folder list; returns whether it asked to confirm.
bool entry_row(gui::Ui& ui, const ThemePalette& palette, InAppDialogState& state,
               const FileDialogRequest& request, const FolderEntry& entry, bool& entered) {
    const bool selected = state.selected.count(entry.name) > 0;
    gui::ButtonLook look;
    look.font = ui.gui().style().text.body;
    // Unselected rows are drawn without a frame.
    look.frameless = !selected;
    look.selected = selected;
    look.size = gui::Vec2{ui.available_size().x, 22.0f};
    look.text_color = entry.is_folder ? palette.accent : palette.text;
    const std::string text = entry.is_folder ? entry.name + "/" : entry.name;
    const gui::Response r = ui.button(text, look, entry.name);
    // A double click on a folder enters it. On a file, it selects only that file and confirms.
    if (r.double_clicked) {
        if (entry.is_folder) {
            entered = true;
            enter_folder(state, request, state.folder / entry.name);
            // `entered` tells the caller to stop drawing rows of the old folder.
            return false;
        }
        state.selected = {entry.name};
        return true;
    }
    if (r.clicked) {
        // Any click ends a pending replace confirmation.
        state.confirm_replace.reset();
        // Only an open of several files toggles; every other case keeps a single selection,
        // folders included.
        if (request.kind == FileDialogKind::OpenFiles && !entry.is_folder) {
            if (selected)
                state.selected.erase(entry.name);
            else
                state.selected.insert(entry.name);
        } else {
            state.selected = {entry.name};
        }
        if (request.kind == FileDialogKind::SaveFile && !entry.is_folder)
            state.file_name = entry.name;
    }
    return false;
}

Action draw_body(gui::Ui& ui, Language l, const ThemePalette& palette, InAppDialogState& state,
                 const FileDialogRequest& request) {
    const gui::Style& style = ui.gui().style();
    Action action = Action::None;

    ui.horizontal([&](gui::Ui& row) {
        gui::ButtonLook look;
        look.font = style.text.button;
        if (row.button(texts::kDialogParentFolder(l), look, "parent").clicked &&
            state.folder.has_parent_path()) {
            enter_folder(state, request, state.folder.parent_path());
        }
        // The folder path is cut to fit beside the button.
        row.label_truncated(fmt::format("{}: {}", texts::kDialogFolder(l), state.folder.string()),
                            style.text.body, palette.text_muted, {row.available_size().x, 20.0f});
    });

    bool entered = false;
    ui.scroll_area("entries", {ui.available_size().x, kListHeight}, [&](gui::Ui& list) {
        if (state.folder_unreadable) {
            list.label(texts::kDialogUnreadableFolder(l), style.text.body, palette.red);
            return;
        }
        // A copy: entering a folder replaces the list while it is walked.
        const std::vector<FolderEntry> entries = state.entries;
        for (const FolderEntry& entry : entries) {
            if (entry_row(list, palette, state, request, entry, entered))
                action = Action::Confirm;
            // Stops walking once a folder is entered, since the remaining rows belong to the old
            // folder.
            if (entered)
                break;
        }
    });

    if (request.kind == FileDialogKind::SaveFile) {
        ui.horizontal([&](gui::Ui& row) {
            row.label(texts::kDialogFileName(l), style.text.body, palette.text);
            const std::string before = state.file_name;
            row.text_field("file_name", state.file_name, row.available_size().x);
            // Editing the name ends a pending replace confirmation.
            if (state.file_name != before)
                state.confirm_replace.reset();
        });
        // The warning stays up while a replacement waits for its second confirm.
        if (state.confirm_replace) {
            ui.label(
                texts::kDialogReplaceFile.format(l, state.confirm_replace->filename().string()),
                style.text.body, palette.amber);
        }
    }

    // Laid out right to left, so confirm is drawn first and ends up rightmost.
    ui.right_to_left([&](gui::Ui& row) {
        gui::ButtonLook look;
        look.font = style.text.button;
        const std::string_view confirm =
            request.kind == FileDialogKind::SaveFile       ? texts::kDialogSave(l)
            : request.kind == FileDialogKind::ChooseFolder ? texts::kDialogChooseFolder(l)
                                                           : texts::kDialogOpen(l);
        if (row.button(confirm, look, "confirm").clicked)
            action = Action::Confirm;
        if (row.button(texts::kDialogCancel(l), look, "cancel").clicked)
            action = Action::Cancel;
    });

    // Escape overrides anything chosen this frame, even a click on confirm. Enter confirms only
    // when nothing else was chosen.
    for (const gui::KeyEvent& key : ui.gui().input().key_events) {
        if (key.key == gui::Key::Escape)
            action = Action::Cancel;
        else if (key.key == gui::Key::Enter && action == Action::None)
            action = Action::Confirm;
    }
    return action;
}

}  // namespace

std::optional<std::vector<fs::path>> show_in_app_file_dialog(FileDialogSession& session,
                                                             gui::Gui& gui, Language language,
                                                             const ThemePalette& palette) {
    // Gives nothing when the session uses zenity instead.
    if (!session.in_app)
        return std::nullopt;
    InAppDialogState& state = *session.in_app;
    const FileDialogRequest& request = session.request;

    gui::DialogWindow window;
    window.title = request.title;
    window.id = "file_dialog";
    window.fixed_size = kDialogSize;
    window.font = gui.style().text.body;
    Action action = Action::None;
    const bool open = gui.dialog_window(
        window, [&](gui::Ui& ui) { action = draw_body(ui, language, palette, state, request); });
    // Closing the window counts as a cancel.
    if (!open)
        action = Action::Cancel;
    // Asks for another frame, so the result shows at once.
    if (action != Action::None)
        gui.request_repaint();

    // An empty list means cancelled, unlike nullopt, which means the dialog stays open.
    if (action == Action::Cancel)
        return std::vector<fs::path>{};
    if (action == Action::Confirm)
        return confirmed_paths(state, request);
    return std::nullopt;
}

}  // namespace quillet::ui
