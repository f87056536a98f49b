#include "quillet/engine/engine_error.hpp"

#include <fmt/format.h>

#include <utility>

#include "quillet/engine/audio_device.hpp"

namespace quillet::engine {

EngineError EngineError::core(const core::CoreError& error) {
    return {EngineErrorKind::Core, error.display()};
}

EngineError EngineError::stream(std::string text) {
    return {EngineErrorKind::Stream, std::move(text)};
}

std::string EngineError::display() const {
    switch (kind) {
        case EngineErrorKind::Core:
            return fmt::format("Core error: {}", text);
        case EngineErrorKind::NoOutputDevice:
            return fmt::format("No {} output device available", kAudioSystemName);
        case EngineErrorKind::NoInputDevice:
            return fmt::format("No {} input device available", kAudioSystemName);
        case EngineErrorKind::Stream:
            break;
    }
    return fmt::format("Audio stream error: {}", text);
}

}  // namespace quillet::engine
