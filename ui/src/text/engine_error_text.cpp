/*
 * Turns an engine error into a localized sentence for the user, and writes engine failures to the
 * log as warnings. engine_error_text picks a text by the error's kind, filling in the audio
 * system's name, the device name or the lost frame count, and falls back to a generic
 * stream-failure sentence.
 */
#include "quillet/ui/text/engine_error_text.hpp"

#include "quillet/base/log.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/text/audio_error_texts.hpp"

namespace quillet::ui {

std::string engine_error_text(Language l, const engine::EngineError& error) {
    using engine::EngineErrorKind;
    // The device name is made valid UTF-8 first, so it can go into any of the formatted texts
    // below.
    const std::string device = base::replace_invalid_utf8(error.device);
    switch (error.kind) {
        case EngineErrorKind::Core:
            // A Core error without its detail, like a Stream error, leaves the switch and gets the
            // generic message below.
            if (error.core_error)
                return core_error_text(l, *error.core_error);
            break;
        case EngineErrorKind::NoOutputDevice:
            return texts::kNoOutputDevice.format(l, engine::kAudioSystemName);
        case EngineErrorKind::NoInputDevice:
            return texts::kNoInputDevice.format(l, engine::kAudioSystemName);
        case EngineErrorKind::InputDeviceLost:
            return texts::kInputDeviceLost.format(l, device);
        case EngineErrorKind::InputFramesLost:
            return texts::kInputFramesLost.format(l, error.lost_frames);
        case EngineErrorKind::Stream:
            break;
    }
    // The generic message names the device when one is known, and otherwise uses the text without
    // a device.
    if (!device.empty())
        return texts::kStreamFailedOn.format(l, device);
    return std::string(texts::kStreamFailed(l));
}

void log_engine_error(std::string_view what, const engine::EngineError& error) {
    // Logs the error's own display text, not the localized one, prefixed by what failed.
    base::log_warn("quillet_ui::errors", "{} failed: {}", what, error.display());
}

}  // namespace quillet::ui
