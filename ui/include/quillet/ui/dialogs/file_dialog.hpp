// File dialogs: choosing files to open, a file to save to, or a folder.
//
// The desktop's own dialog is zenity, started with an argument list (no
// shell) and waited for on a thread of its own, so the window keeps drawing
// while it is open. Where zenity is missing (or cannot start) the dialog is
// drawn inside the window instead. Either way the answer reaches the same
// continuation, on the interface thread inside a frame, and only when the user
// confirmed: a cancelled dialog changes nothing.
//
// One file dialog is open at a time; asking for another while one is open does
// nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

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

// Runs with the chosen paths (at least one) when the user confirmed.
using FileDialogContinuation =
    std::function<void(App& app, std::vector<std::filesystem::path> chosen)>;

// Opens the dialog, unless one is open already.
void show_file_dialog(App& app, FileDialogRequest request, FileDialogContinuation on_chosen);
// A file dialog is open.
bool file_dialog_open(const App& app);

// Frame: runs the continuation of a desktop dialog that has been answered.
void poll_file_dialog(App& app);
// Frame: draws the in-app dialog while it is open, and answers it.
void show_file_dialog_window(App& app, gui::Gui& gui);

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

// The state of the open dialog, owned by the application record.
struct FileDialogSession;

}  // namespace quillet::ui
