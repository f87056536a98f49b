// Operations that commands and dialog results call whose work comes with later
// parts of the program: offline effects; signal generators; the plug-in scan
// and plug-in windows; the output device switch; the spectrogram cache. Until then each reports on
// the status line that it is not available yet (the status names what was asked for) and changes
// nothing else, so a picked menu item never silently does nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/core/asset.hpp"
#include "quillet/core/core_error.hpp"
#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/ui/effect.hpp"
#include "quillet/ui/pending_modal.hpp"

namespace quillet::ui {

struct App;

// The status line's "{}: not available in this version yet.".
void report_not_available(App& app, std::string_view what);

// ---- offline effects ----
void apply_offline_effect(App& app, Effect effect, std::string name);

// ---- generators: each makes an asset of the generated audio ----
core::CoreResult<core::AssetRef> generate_tone(std::string name, std::uint32_t sample_rate,
                                               ToneShape shape, float frequency_hz, float amplitude,
                                               float duration_secs);
core::CoreResult<core::AssetRef> generate_chirp(std::string name, std::uint32_t sample_rate,
                                                float start_hz, float end_hz, float amplitude,
                                                float duration_secs);
core::CoreResult<core::AssetRef> generate_noise(std::string name, std::uint32_t sample_rate,
                                                float amplitude, float duration_secs);
core::CoreResult<core::AssetRef> generate_silence(std::uint32_t sample_rate);
// Puts a generated asset on a new track, or reports the generator's failure.
void insert_generated_clip(App& app, core::CoreResult<core::AssetRef> generated);

// ---- plug-ins ----
// Scans the installed plug-ins in the background.
void start_au_scan(App& app);

// ---- audio devices and caches ----
// Switches the output to the named device, or to the system default.
void select_output_device(App& app, std::optional<std::string> name);
// Forgets every spectrogram tile (the audio under them changed).
void clear_spectrogram_cache(App& app);

}  // namespace quillet::ui
