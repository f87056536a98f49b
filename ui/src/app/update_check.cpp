// Starting the update check from the interface.
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/software_update.hpp"
#include "quillet/ui/dialogs/update_texts.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"

namespace quillet::ui {

void start_update_check(App& app, bool manual) {
    // One check at a time: a manual request during an automatic check leaves
    // that check automatic.
    if (app.update_check_running)
        return;
    // Without an address there is no server to ask: nothing starts and no name
    // is looked up. Only a check the user asked for says so.
    if (!update::manifest_address()) {
        if (manual) {
            app.update_address_missing = true;
            set_status_message(app, texts::kNoUpdateAddress(app.language), false);
        }
        return;
    }
    app.update_check_running = true;
    app.update_error.reset();
    // The thread holds its own references to the channel and the window's
    // wake-up, so it may outlive the record.
    auto report = [reply = JobReply{app.result_sender, app.repaint},
                   manual](update::UpdateCheckOutcome outcome) {
        reply.send(BackgroundMessage::UpdateCheckDone{std::move(outcome), manual});
    };
    auto started = app.update_hooks.start_check
                       ? app.update_hooks.start_check(std::move(report))
                       : tl::expected<void, std::string>(
                             tl::unexpected(std::string("The update check is not available.")));
    if (!started) {
        app.update_check_running = false;
        app.update_error = started.error();
        if (manual)
            set_status_message(app, started.error(), true);
    }
}

}  // namespace quillet::ui
