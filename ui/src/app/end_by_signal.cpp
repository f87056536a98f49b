#include "quillet/ui/app/end_by_signal.hpp"

#include <optional>

#include "quillet/base/log.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

core::TakeRecovery end_by_signal(App& app) {
    constexpr const char* kTarget = "quillet_ui::app";
    // First: a take that cannot be finished or saved is left, not deleted.
    core::keep_takes_from_now_on();
    // Held until the takes are saved: the take's file goes with its asset.
    std::optional<engine::FinishedRecording> take;
    if (app.audio.recording) {
        auto finished = engine::finish_recording(app.audio);
        if (!finished) {
            // The sample file stays with what reached it, and is saved below.
            base::log_error(kTarget, "the running take could not be finished: {}",
                            finished.error().display());
        } else if (*finished) {
            take = std::move(**finished);
            base::log_info(kTarget, "the running take ended with the program ({} frames)",
                           take->asset->frames());
        }
    }
    core::TakeRecovery saved = core::save_this_runs_takes(core::user_files_dir());
    if (saved.recovered > 0) {
        base::log_info(kTarget, "saved {} takes of this run in {}", saved.recovered,
                       saved.folder.string());
    }
    if (saved.failed > 0) {
        base::log_warn(kTarget, "could not save {} takes of this run ({}); they stay in {}",
                       saved.failed, saved.error ? saved.error->display() : std::string(),
                       saved.failed_folder.string());
        for (const auto& left : saved.failed_takes) {
            base::log_warn(kTarget, "the take {} stays in {} for the next start",
                           left.filename().string(), left.parent_path().string());
        }
    }
    return saved;
}

}  // namespace quillet::ui
