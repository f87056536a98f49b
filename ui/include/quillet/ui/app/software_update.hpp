// The interface side of the updater: starting the check and install threads
// from the application record, and the restart once an update is installed.
//
// The threads never touch the `App`: each gets copies of what it needs and the
// sending end of the result channel, and its one result arrives through
// `poll_background_messages`. `App` keeps no thread handle; the threads are
// detached and quitting never waits for them.
#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "quillet/update/update_check.hpp"
#include "quillet/update/update_install.hpp"

namespace quillet::gui {
class Gui;
}

namespace quillet::ui {

struct App;

// What starts threads and processes for the updater. Tests replace them, so
// that no test starts a thread it does not see, reaches a server it did not
// start, or launches a program.
struct UpdateHooks {
    // Starts the check thread, which reports once through the callback; says
    // why when no thread could be started.
    std::function<tl::expected<void, std::string>(std::function<void(update::UpdateCheckOutcome)>)>
        start_check = update::start_update_check_thread;
    // Starts the install thread, which reports once through the callback.
    std::function<tl::expected<void, std::string>(update::InstallRequest,
                                                  std::function<void(update::InstallOutcome)>)>
        start_install = update::start_update_install_thread;
    // Starts the process that runs the new program once this one has ended.
    std::function<tl::expected<void, std::string>(const std::filesystem::path&)> relaunch =
        update::start_relaunch_process;
    // Ends the process should the normal shutdown after the restart's close
    // request not finish in time.
    std::function<void()> arm_exit_watchdog = arm_restart_exit_watchdog;

    static void arm_restart_exit_watchdog();
};

// An installed update waiting for the program to restart.
struct PendingRestart {
    std::string version;
    // The new program.
    std::filesystem::path program;
    // "Save & Restart": restart once the save succeeded and no job runs.
    bool save_requested = false;
    // The relaunch process runs; the window closes at this time.
    std::optional<std::chrono::steady_clock::time_point> close_at;
    bool close_requested = false;
};

// From the relaunch to the close request: the status line shows the restart.
inline constexpr std::chrono::milliseconds kRestartCloseDelay{350};
// How long the normal shutdown may take after the close request.
inline constexpr std::chrono::seconds kRestartExitWatchdog{5};

// Starts the update check unless one runs, clearing the last error. A thread
// that cannot start is a failed check (on the status line when `manual`).
// Without an update address nothing starts; a manual check says so.
void start_update_check(App& app, bool manual);

// The dialog's "Update & Restart": starts the install of the last result,
// unless one runs, there is no result or no download address, or an installed
// update waits for its restart. A thread that cannot start is a failed install.
void request_update_install(App& app);

// An installed update: a recording is ended and kept; with no unsaved changes
// and no job running the program restarts at once, otherwise it waits for
// "Save & Restart" (or the next launch).
void update_installed(App& app, const update::UpdateInstalled& installed);

// The dialog's "Save & Restart": saves (asking for a file when the project
// has none) and restarts once that save succeeded and no job runs; a failed or
// cancelled save leaves the program running.
void save_and_restart(App& app);

// Once per frame: the restart that waits for a save, and the close request
// 350 ms after the relaunch process started.
void follow_update_restart(App& app, gui::Gui& gui, std::chrono::steady_clock::time_point now);

}  // namespace quillet::ui
