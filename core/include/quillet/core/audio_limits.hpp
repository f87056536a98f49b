// Bounds on what one audio file may hold, shared by import and export: beyond
// them a file is damaged or crafted, not a recording, and handling it anyway
// would fill the disk or keep a job busy for hours.
#pragma once

#include <cstdint>

namespace quillet::core {

// The longest audio one imported or exported file may hold, at any rate.
inline constexpr std::uint64_t kMaxAudioFileSeconds = 24 * 60 * 60;

// The lowest sample rate an imported file may claim. Real files at 4000 Hz
// and up exist and are converted from their true rate; below this a claimed
// rate only multiplies a tiny file into gigabytes on conversion.
inline constexpr std::uint32_t kMinImportSampleRate = 1000;

}  // namespace quillet::core
