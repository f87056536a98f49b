// Choosing the output device: the switch, the project's rate while it is
// empty, and the status line naming the device in force.
#include "quillet/ui/app/output_device.hpp"

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/text/engine_error_text.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {

void follow_device_rate(App& app) {
    if (!app.project.tracks.empty())
        return;
    const std::uint32_t rate = app.audio.engine ? app.audio.engine->device_rate : 48000;
    if (rate == app.project.sample_rate)
        return;
    app.project.sample_rate = rate;
    app.project.mark_changed();
    publish_snapshot(app);
}

void select_output_device(App& app, std::optional<std::string> name) {
    const Language l = app.language;
    choose_output_device(app, name);
    follow_device_rate(app);
    if (const auto& error = app.audio.last_audio_error) {
        log_engine_error("choosing the output device", *error);
        const std::string reason = engine_error_text(l, *error);
        set_status_message(
            app,
            name ? texts::kOutputDeviceError.format(l, kAudioSystemName, *name, reason)
                 : texts::kAudioSystemError.format(l, kAudioSystemName, reason),
            true);
        return;
    }
    // The device in force: a device gone since the list was made gives way to
    // the system default.
    const std::string in_force =
        app.audio.output_device_name.value_or(std::string(texts::kDefaultDevice(l)));
    set_status_message(app,
                       name ? texts::kOutputChosen.format(l, in_force)
                            : texts::kOutputSystemDefault.format(l, in_force),
                       false);
}

}  // namespace quillet::ui
