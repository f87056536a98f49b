// The interface side of the updater: starting the check and install threads
// from the application record, and the restart once an update is installed.
//
// The threads never touch the `App`: each gets copies of what it needs and the
// sending end of the result channel, and its one result arrives through
// `poll_background_messages`. `App` keeps no thread handle; the threads are
// detached and quitting never waits for them.
#pragma once

#include <tl/expected.hpp>

#include <functional>
#include <string>

#include "quillet/update/update_check.hpp"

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
};

// An installed update waiting for the program to restart.
struct PendingRestart {
    std::string version;
};

// Starts the update check unless one runs, clearing the last error. A thread
// that cannot start is a failed check (on the status line when `manual`).
void start_update_check(App& app, bool manual);

// The dialog's "Update & Restart": starts the install of the last result.
void request_update_install(App& app);
// The dialog's "Save & Restart": saves, and restarts once the save succeeded.
void save_and_restart(App& app);

}  // namespace quillet::ui
