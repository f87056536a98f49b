/*
 * Cleans up what earlier runs left behind and later reports the take part of the result to the
 * user. clean_up_after_ended_runs needs no App. It saves leftover takes into the user files folder
 * and removes stray sample files there. When an app data folder exists, it also removes the
 * temporaries of saves cut short. It logs each count above zero. report_ended_runs turns the take
 * counts into at most one status line.
 */
#include "quillet/ui/app/ended_runs.hpp"

#include "quillet/base/log.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {

EndedRunsCleanup clean_up_after_ended_runs() {
    constexpr const char* kTarget = "quillet_ui::app";
    EndedRunsCleanup cleanup;
    const auto data_dir = core::app_data_dir();
    const auto user_files = core::user_files_dir();
    // Take recovery runs before the sample-file sweep below, which works on the same user files
    // folder.
    cleanup.takes = core::recover_ended_programs_takes(user_files);
    if (cleanup.takes.recovered > 0) {
        base::log_info(kTarget, "saved {} takes left by ended runs in {}", cleanup.takes.recovered,
                       cleanup.takes.folder.string());
    }
    if (cleanup.takes.failed > 0) {
        base::log_warn(kTarget, "could not save {} takes left by ended runs: {}",
                       cleanup.takes.failed,
                       cleanup.takes.error ? cleanup.takes.error->display() : std::string());
    }
    // The takes folder too: a take a saved project held is a plain sample file.
    cleanup.sample_files_removed = core::remove_ended_programs_sample_files(user_files);
    if (cleanup.sample_files_removed > 0) {
        base::log_info(kTarget, "removed {} sample files left by ended runs",
                       cleanup.sample_files_removed);
    }
    // Without an app data folder the saves part of the result keeps its default values.
    if (data_dir) {
        cleanup.saves =
            core::remove_ended_saves_temporaries(*data_dir / core::kSavesInProgressFolder);
        if (cleanup.saves.removed > 0) {
            base::log_info(kTarget, "removed {} temporary files ({} bytes) of saves cut short",
                           cleanup.saves.removed, cleanup.saves.bytes);
        }
    }
    return cleanup;
}

void report_ended_runs(App& app, const EndedRunsCleanup& cleanup) {
    const core::TakeRecovery& takes = cleanup.takes;
    // Failure wins over success: when some takes failed and others were saved, only the flagged
    // failure shows, naming the folder where the failed takes stay.
    if (takes.failed > 0) {
        set_status_message(
            app,
            texts::kTakesNotRecovered.format(
                app.language, takes.failed,
                takes.error ? core_error_text(app.language, *takes.error) : std::string(),
                takes.failed_folder.string()),
            true);
    } else if (takes.recovered > 0) {
        set_status_message(
            app,
            texts::kRecoveredTakes.format(app.language, takes.recovered, takes.folder.string()),
            false);
    }
}

}  // namespace quillet::ui
