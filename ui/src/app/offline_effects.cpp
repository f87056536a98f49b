// The interface side of the offline effects: the checks whose texts the user
// reads, the core's operation, and the status line.
#include "quillet/ui/app/offline_effects.hpp"

#include <algorithm>

#include "quillet/core/offline_effect.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/jobs/job_texts.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"

namespace quillet::ui {

void apply_offline_effect(App& app, Effect effect, std::string name) {
    const Language l = app.language;
    auto fail = [&](const std::string& why) {
        set_status_message(app, texts::kEffectFailed.format(l, name, why), true);
    };
    const auto range = core::offline_effect_range(app.project);
    if (!range) {
        fail(std::string(texts::kCauseNoAudioInRange(l)));
        return;
    }
    // A range this long comes from a damaged or crafted file; its buffers
    // could not be had anyway.
    if (auto refusal =
            export_length_refusal(range->start, range->end, app.project.sample_rate, l)) {
        fail(*refusal);
        return;
    }
    if (const auto* nr = std::get_if<Effect::NoiseReduction>(&effect.kind);
        nr != nullptr && !core::noise_profile_fits(nr->profile)) {
        fail(std::string(texts::kNoiseProfileDoesNotFit(l)));
        return;
    }
    if (auto done = core::apply_offline_effect(app.project, effect); !done) {
        log_core_error(name, done.error());
        fail(core_error_text(l, done.error()));
        return;
    }
    clear_spectrogram_cache(app);
    set_status_message(app, texts::kAppliedEffect.format(l, name), false);
}

}  // namespace quillet::ui
