// The install of an update from the application record, and the restart that
// follows it. The restart never loses work: it happens at once only when
// nothing is unsaved and no job runs; otherwise the user saves first.
#include <unistd.h>

#include <thread>

#include "quillet/core/data_dir.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/app/software_update.hpp"
#include "quillet/ui/dialogs/update_texts.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/jobs/job_texts.hpp"
#include "quillet/update/package_signature.hpp"

namespace quillet::ui {
namespace {

using Clock = std::chrono::steady_clock;

void show_install_text(App& app, std::string text) {
    set_status_message(app, text, false);
    app.update_install_message = std::move(text);
}

// Starts the new program and schedules the close; a relaunch that cannot
// start is reported and nothing quits.
void restart_now(App& app) {
    PendingRestart& restart = *app.update_restart;
    auto started = app.update_hooks.relaunch ? app.update_hooks.relaunch(restart.program)
                                             : tl::expected<void, std::string>(tl::unexpected(
                                                   std::string("The restart is not available.")));
    if (!started) {
        const std::string text =
            started.error() + ". The update is installed and starts with the next launch.";
        app.update_restart.reset();
        app.update_error = text;
        set_status_message(app, text, true);
        return;
    }
    restart.close_at = Clock::now() + kRestartCloseDelay;
    show_install_text(app, texts::kUpdatedRestarting.format(app.language, restart.version));
}

}  // namespace

void UpdateHooks::arm_restart_exit_watchdog() {
    try {
        std::thread([] {
            std::this_thread::sleep_for(kRestartExitWatchdog);
            // The normal shutdown did not finish; the new program waits for this one.
            _exit(0);
        }).detach();
    } catch (...) {
        // Without the watchdog the normal shutdown still runs.
    }
}

void request_update_install(App& app) {
    if (app.update_install_running || app.update_restart || !app.update_result ||
        app.update_result->download_url.empty()) {
        return;
    }
    app.update_install_running = true;
    app.update_error.reset();
    app.update_install_message.reset();
    app.update_install_hint.reset();
    update::InstallRequest request;
    request.download_url = app.update_result->download_url;
    request.sha256 = app.update_result->sha256;
    request.signature = app.update_result->signature;
    request.version = app.update_result->latest_version;
    request.size_bytes = app.update_result->size_bytes;
    request.executable = app.program_path;
    if (auto dir = core::app_data_dir())
        request.public_key_file = *dir / update::kPublicKeyFileName;
    // The thread holds its own references to the channel and the window's
    // wake-up, and never touches the record.
    auto report = [reply = JobReply{app.result_sender, app.repaint}](update::InstallOutcome o) {
        reply.send(BackgroundMessage::UpdateInstallDone{std::move(o)});
    };
    auto started = app.update_hooks.start_install
                       ? app.update_hooks.start_install(std::move(request), std::move(report))
                       : tl::expected<void, std::string>(
                             tl::unexpected(std::string("The update install is not available.")));
    if (!started) {
        app.update_install_running = false;
        app.update_error = started.error();
        set_status_message(app, started.error(), true);
    }
}

void update_installed(App& app, const update::UpdateInstalled& installed) {
    // A take in progress is kept, as Stop keeps it; it is then unsaved work.
    if (read_engine(app).recording)
        stop_recording(app);
    PendingRestart restart;
    restart.version = installed.version;
    restart.program = installed.program;
    app.update_restart = std::move(restart);
    if (!app.project.dirty && app.pending_jobs == 0) {
        restart_now(app);
        return;
    }
    show_install_text(app, texts::kUpdatedSaveToRestart.format(app.language, installed.version));
}

void save_and_restart(App& app) {
    if (!app.update_restart || app.update_restart->close_at)
        return;
    app.update_restart->save_requested = true;
    if (app.project.dirty)
        save_project(app, false);
}

void follow_update_restart(App& app, gui::Gui& gui, Clock::time_point now) {
    if (!app.update_restart)
        return;
    PendingRestart& restart = *app.update_restart;
    if (restart.close_at) {
        if (now < *restart.close_at) {
            gui.request_repaint_after(
                std::chrono::duration<double>(*restart.close_at - now).count());
        } else if (!restart.close_requested) {
            // The normal shutdown: the window closes and the record goes.
            restart.close_requested = true;
            gui.request(gui::WindowRequest::Close);
            if (app.update_hooks.arm_exit_watchdog)
                app.update_hooks.arm_exit_watchdog();
        }
        return;
    }
    if (!restart.save_requested || app.file_dialog || app.pending_jobs > 0 ||
        read_engine(app).recording) {
        return;
    }
    if (app.project.dirty) {
        // The save failed or was cancelled: nothing quits.
        restart.save_requested = false;
        return;
    }
    restart_now(app);
}

}  // namespace quillet::ui
