// What a tempo-and-pitch change of a selection changes. The numbers are the
// dialog's choice indices.
#pragma once

#include <cstdint>

namespace quillet::core {

enum class TimePitchMode : std::uint8_t {
    // Duration changes by 1 / factor, pitch stays.
    Tempo = 0,
    // Pitch moves by the given semitones, duration stays.
    Pitch = 1,
    // Duration and pitch change together, like tape speed.
    Speed = 2,
};

}  // namespace quillet::core
