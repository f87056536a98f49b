// The open file dialog: what was asked, and the state of whichever dialog
// shows it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "quillet/ui/dialogs/file_dialog.hpp"

namespace quillet::ui {

// A running zenity, shared with the thread that waits for it.
struct DesktopDialogRun {
    std::mutex lock;
    pid_t pid = -1;
    // The process has ended (it may not be reaped yet): never signal it again.
    bool exited = false;
    // Set with `exited` once its output is read.
    bool finished = false;
    // The exit code; -1 when it ended by a signal.
    int exit_code = -1;
    std::string output;
};

// One entry of the folder the in-app dialog shows.
struct FolderEntry {
    std::string name;
    bool is_folder = false;
};

struct InAppDialogState {
    std::filesystem::path folder;
    std::vector<FolderEntry> entries;
    bool folder_unreadable = false;
    // Names selected in `folder`.
    std::set<std::string> selected;
    // The name typed for a save.
    std::string file_name;
    // A save over this existing file waits for a second confirmation.
    std::optional<std::filesystem::path> confirm_replace;
};

struct FileDialogSession {
    FileDialogRequest request;
    // Set while zenity shows the dialog.
    std::shared_ptr<DesktopDialogRun> desktop;
    // Set while the window shows the dialog.
    std::optional<InAppDialogState> in_app;

    FileDialogSession() = default;
    FileDialogSession(const FileDialogSession&) = delete;
    FileDialogSession& operator=(const FileDialogSession&) = delete;
    // A zenity still open when the session goes (the program ends) is closed.
    ~FileDialogSession();
};

// Starts the in-app dialog in `folder` (the working folder when empty).
InAppDialogState open_in_app_dialog(const FileDialogRequest& request,
                                    const std::filesystem::path& folder);
// Lists `folder` into the state: folders first, then the files the filter
// lets through, each group by name.
void read_folder(InAppDialogState& state, const FileDialogRequest& request,
                 std::filesystem::path folder);
// Whether the filter lets this file name through (no filter: every file).
bool filter_accepts(const std::optional<FileFilter>& filter, std::string_view file_name);

}  // namespace quillet::ui
