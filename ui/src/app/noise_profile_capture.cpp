#include "quillet/ui/app/noise_profile_capture.hpp"

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/menus/menu_texts.hpp"

namespace quillet::ui {

void capture_noise_profile(App& app, Language language) {
    auto captured = app.project.capture_noise_profile();
    if (captured) {
        set_status_message(app, texts::kCapturedNoiseProfile(language), false);
    } else {
        set_status_message(app, captured.error().display(), true);
    }
}

}  // namespace quillet::ui
