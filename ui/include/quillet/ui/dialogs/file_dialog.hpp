// File dialogs: choosing files to open, a file to save to, or a folder.
//
// The desktop's own dialog is zenity, started with an argument list (no
// shell) and waited for on a thread of its own, so the window keeps drawing
// while it is open. Where zenity is missing (or cannot start) the dialog is
// drawn inside the window instead. Either way the answer reaches the same
// continuation, on the interface thread inside a frame, and only when the user
// confirmed: a cancelled dialog changes nothing.
//
// This is the dialog itself, apart from its owner: the application record keeps
// the one open session and its continuation (`quillet/ui/app/file_dialogs.hpp`).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

enum class FileDialogKind : std::uint8_t {
    // One existing file.
    OpenFile,
    // Any number of existing files.
    OpenFiles,
    // A file name to write; an existing file is replaced only after the user
    // agreed.
    SaveFile,
    // An existing folder.
    ChooseFolder,
};

// One named filter: the files whose extension is one of these (any case).
struct FileFilter {
    std::string name;
    // Without the dot, in lower case.
    std::vector<std::string> extensions;
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::OpenFile;
    std::string title;
    std::optional<FileFilter> filter;
    // The file name proposed by a save dialog.
    std::string proposed_name;
};

// The state of one open dialog.
struct FileDialogSession;

// Opens the dialog: zenity when it can start (`repaint` wakes the frame when it
// answers), else the in-app dialog.
std::shared_ptr<FileDialogSession> start_file_dialog(FileDialogRequest request,
                                                     gui::RepaintHandle repaint);
// The answer of a desktop dialog once zenity has ended: the chosen paths, empty
// when the user cancelled. None while it runs, or when the dialog is in-app.
std::optional<std::vector<std::filesystem::path>> take_desktop_answer(FileDialogSession& session);
// Draws the in-app dialog (nothing when the dialog is zenity's) and returns its
// answer in the frame the user gave it: the chosen paths, empty for a cancel.
std::optional<std::vector<std::filesystem::path>> show_in_app_file_dialog(
    FileDialogSession& session, gui::Gui& gui, Language language, const ThemePalette& palette);

// ---- the desktop dialog's command line, apart so it can be tested ----

// zenity's arguments (without the program name). Filters list every extension
// in lower and upper case; a save dialog asks before replacing a file.
std::vector<std::string> zenity_arguments(const FileDialogRequest& request);
// The paths in zenity's output for a dialog of this kind; empty when nothing
// was chosen.
std::vector<std::filesystem::path> parse_zenity_output(std::string_view output,
                                                       FileDialogKind kind);
// The program's full path when `name` is an executable file in one of PATH's
// folders.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace quillet::ui
