// The steps every file operation shares when it starts a background job, and
// the rules of dialog answers that arrive frames later.
#pragma once

#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/base/worker_pool.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"

namespace quillet::ui::job_start {

inline JobReply job_reply(const App& app) {
    return JobReply{app.result_sender, app.repaint, app.jobs_cancelled};
}

// Hands a file job to the pool; `body` gets the reply. Should the job end by
// an exception, it still answers: its kind's failure with the pool's text, so
// the status line shows the error, the job stops counting as pending and the
// program goes on.
template <class Done, class F>
void spawn_file_job(const App& app, F body) {
    const JobReply reply = job_reply(app);
    base::spawn_job(
        [reply, language = app.language, body = std::move(body)]() mutable {
            try {
                body(reply);
            } catch (const std::bad_alloc&) {
                // Out of memory has words of its own; should telling it fail
                // too, the pool answers with its text.
                reply.send(failed_job_answer<Done>(core::CoreError::io_errno(ENOMEM), language));
            }
        },
        [reply](const std::string& text) { reply.send(failed_job_answer<Done>(text)); });
}

// The first two steps of every started job: one more pending, the progress text.
inline void begin_job(App& app, std::string_view progress) {
    ++app.pending_jobs;
    set_status_message(app, progress, false);
}

// Save and export: the current state of every live plug-in goes into its slot
// before the copy the job writes is taken (forced: a control moved since the
// last periodic pass is in the copy too).
inline core::Project project_copy_for_job(App& app) {
    sync_au_states(app, true);
    return app.project;
}

inline std::string file_name_or(const std::filesystem::path& path, std::string_view fallback) {
    return utf8_file_name(path).value_or(std::string(fallback));
}

// A dialog's answer that only means something for the project open when the
// dialog was: dropped when another project took its place meanwhile.
template <class F>
FileDialogContinuation for_this_project(const App& app, F then) {
    return [identity = app.project.identity(), then = std::move(then)](
               App& app, std::vector<std::filesystem::path> chosen) {
        if (app.project.identity() == identity)
            then(app, chosen.front());
    };
}

}  // namespace quillet::ui::job_start
