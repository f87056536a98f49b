/*
 * Builds EngineError values of each kind, attaching the field that kind carries (core error,
 * device name, lost frame count), and turns them into user-facing text.
 */
#include "quillet/engine/engine_error.hpp"

#include <fmt/format.h>

#include <utility>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine {

EngineError EngineError::core(const core::CoreError& error) {
    EngineError e = of_kind(EngineErrorKind::Core, error.display());
    e.core_error = error;
    return e;
}

EngineError EngineError::stream(std::string text, std::string device) {
    EngineError e = of_kind(EngineErrorKind::Stream, std::move(text));
    e.device = std::move(device);
    return e;
}

EngineError EngineError::input_device_lost(std::string device, std::string text) {
    EngineError e = of_kind(EngineErrorKind::InputDeviceLost, std::move(text));
    e.device = std::move(device);
    return e;
}

// For example, 480 frames gives the text "480 input frames lost: the recorder fell behind".
EngineError EngineError::input_frames_lost(std::uint64_t frames) {
    EngineError e = of_kind(EngineErrorKind::InputFramesLost,
                            fmt::format("{} input frames lost: the recorder fell behind", frames));
    e.lost_frames = frames;
    return e;
}

// Core, NoOutputDevice and NoInputDevice get their own wording; the three stream-related kinds
// break out of the switch and share the "Audio stream error" prefix, and Core's text, already from
// CoreError::display, gets a second prefix.
std::string EngineError::display() const {
    switch (kind) {
        case EngineErrorKind::Core:
            return fmt::format("Core error: {}", text);
        case EngineErrorKind::NoOutputDevice:
            return fmt::format("No {} output device available", kAudioSystemName);
        case EngineErrorKind::NoInputDevice:
            return fmt::format("No {} input device available", kAudioSystemName);
        case EngineErrorKind::Stream:
        case EngineErrorKind::InputDeviceLost:
        case EngineErrorKind::InputFramesLost:
            break;
    }
    return fmt::format("Audio stream error: {}", text);
}

}  // namespace quillet::engine
