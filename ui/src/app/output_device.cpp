#include "quillet/ui/app/output_device.hpp"

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {

void select_output_device(App& app, std::optional<std::string> name) {
    choose_output_device(app, name);
    if (app.audio.last_audio_error) {
        set_status_message(app, *app.audio.last_audio_error, true);
    } else if (app.audio.engine) {
        set_status_message(app,
                           texts::kEngineStarted.format(app.language, kAudioSystemName,
                                                        app.audio.engine->device_name,
                                                        app.audio.engine->device_rate / 1000.0),
                           false);
    }
}

}  // namespace quillet::ui
