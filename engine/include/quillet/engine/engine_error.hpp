// The error of the audio engine's device, stream and recording operations.
#pragma once

#include <string>

#include "quillet/core/core_error.hpp"

namespace quillet::engine {

enum class EngineErrorKind { Core, NoOutputDevice, NoInputDevice, Stream };

struct EngineError {
    EngineErrorKind kind = EngineErrorKind::Stream;
    // The core error's display text (Core) or the device layer's, system's or
    // recorder's message (Stream); empty for the two device kinds.
    std::string text;

    static EngineError core(const core::CoreError& error);
    static EngineError stream(std::string text);
    static EngineError no_output_device() { return {EngineErrorKind::NoOutputDevice, {}}; }
    static EngineError no_input_device() { return {EngineErrorKind::NoInputDevice, {}}; }

    // The text the status line shows.
    std::string display() const;
};

}  // namespace quillet::engine
