// Signal generators: each makes an asset of the generated audio, which
// `insert_generated_clip` puts on a new track.
#pragma once

#include <cstdint>
#include <string>

#include "quillet/core/asset.hpp"
#include "quillet/core/core_error.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"

namespace quillet::ui {

struct App;

// Frames of a generated signal: max(duration × rate, 1), the product in single
// precision rounded half away from zero.
std::uint64_t generated_frames(float duration_secs, std::uint32_t sample_rate);

// Each returns the asset, or the error of its temporary file (a partly written
// file is removed). Both channels carry the same samples, except for noise.
core::CoreResult<core::AssetRef> generate_tone(std::string name, std::uint32_t sample_rate,
                                               ToneShape shape, float frequency_hz, float amplitude,
                                               float duration_secs);
core::CoreResult<core::AssetRef> generate_chirp(std::string name, std::uint32_t sample_rate,
                                                float start_hz, float end_hz, float amplitude,
                                                float duration_secs);
core::CoreResult<core::AssetRef> generate_noise(std::string name, std::uint32_t sample_rate,
                                                float amplitude, float duration_secs);
core::CoreResult<core::AssetRef> generate_silence(std::uint32_t sample_rate);
// Puts a generated asset on a new track at the playhead (the recording's end
// while one runs, frame 0 without an engine) and selects it, or reports the
// generator's failure.
void insert_generated_clip(App& app, core::CoreResult<core::AssetRef> generated);

}  // namespace quillet::ui
