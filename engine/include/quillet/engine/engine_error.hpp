// The error of the audio engine's device, stream and recording operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillet/core/core_error.hpp"

namespace quillet::engine {

enum class EngineErrorKind {
    Core,
    NoOutputDevice,
    NoInputDevice,
    Stream,
    // The input device of a take went away or stopped its stream.
    InputDeviceLost,
    // The recorder fell behind and input frames were dropped.
    InputFramesLost,
};

struct EngineError {
    EngineErrorKind kind = EngineErrorKind::Stream;
    // The core error's display text (Core) or the device layer's, system's or
    // recorder's message (Stream, InputDeviceLost); empty for the two device
    // kinds. The interface words the kind in its own language; this text is
    // for the log.
    std::string text;
    // Core: the core's error itself.
    std::optional<core::CoreError> core_error;
    // The device concerned, when it is known.
    std::string device;
    // InputFramesLost: how many frames.
    std::uint64_t lost_frames = 0;

    static EngineError core(const core::CoreError& error);
    static EngineError stream(std::string text, std::string device = {});
    static EngineError input_device_lost(std::string device, std::string text);
    static EngineError input_frames_lost(std::uint64_t frames);
    static EngineError no_output_device() { return of_kind(EngineErrorKind::NoOutputDevice); }
    static EngineError no_input_device() { return of_kind(EngineErrorKind::NoInputDevice); }
    static EngineError of_kind(EngineErrorKind kind, std::string text = {}) {
        EngineError e;
        e.kind = kind;
        e.text = std::move(text);
        return e;
    }

    // The text the status line shows.
    std::string display() const;
};

}  // namespace quillet::engine
