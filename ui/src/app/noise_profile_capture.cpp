/*
 * Captures a noise profile from the project and reports it on the status line: a success text, or
 * the logged core error's text shown as an error.
 */
#include "quillet/ui/app/noise_profile_capture.hpp"

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/menus/menu_texts.hpp"

namespace quillet::ui {

void capture_noise_profile(App& app, Language language) {
    auto captured = app.project.capture_noise_profile();
    if (captured) {
        set_status_message(app, texts::kCapturedNoiseProfile(language), false);
    } else {
        log_core_error("noise profile capture", captured.error());
        set_status_message(app, core_error_text(language, captured.error()), true);
    }
}

}  // namespace quillet::ui
