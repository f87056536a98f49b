// The pieces inside the track page's sections: the section headers with their
// chips, the preset rows, the track header row with "Bypass" and "Vocal
// Chain", the gate and de-esser sub-headers, the noise-profile row, and the
// values every chip and preset writes. Each piece edits the current track's
// `TrackFxConfig` in place, sets the page's changed mark when it changes a
// value, and may write a request.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillet/core/track.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/settings/noise_profile.hpp"
#include "quillet/settings/track_fx_config.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"

namespace quillet::ui {

// ---- what chips and presets write ----

// Every value of the record back to its default; `enabled` stays.
void eq_flat(settings::ParametricEqConfig& eq);
void compressor_default(settings::CompressorConfig& compressor);
void gate_default(settings::NoiseGateConfig& gate);
void deesser_default(settings::DeEsserConfig& deesser);

// A preset writes its values and switches its effect on.
struct EqPreset {
    std::string_view label;
    float high_pass_hz, low_freq_hz, low_gain_db, mid_freq_hz, mid_gain_db, mid_q, high_freq_hz,
        high_gain_db, low_pass_hz;
};
struct CompressorPreset {
    std::string_view label;
    float threshold_db, ratio, attack_ms, release_ms, knee_db, makeup_gain_db;
};
struct ReverbPreset {
    std::string_view label;
    float room_size, damping, pre_delay_ms, width, mix;
};
inline constexpr std::array<EqPreset, 3> kEqPresets{{
    {"Voice", 85, 150, -2, 3200, 3.5f, 1.2f, 9000, 2, 18500},
    {"Warm", 30, 110, 4.5f, 450, -2, 1, 8000, 1, 20000},
    {"Air", 60, 120, 0, 2400, 1.5f, 1, 10500, 4.5f, 20000},
}};
inline constexpr std::array<CompressorPreset, 2> kCompressorPresets{{
    {"Podcast", -22, 4, 8, 110, 6, 4},
    {"Limiter", -10, 12, 1.5f, 60, 2, 3},
}};
inline constexpr std::array<ReverbPreset, 3> kReverbPresets{{
    {"Room", 0.42f, 0.55f, 22, 0.75f, 0.16f},
    {"Plate", 0.68f, 0.30f, 16, 0.95f, 0.24f},
    {"Hall", 0.84f, 0.52f, 32, 1.0f, 0.30f},
}};
void apply_preset(settings::ParametricEqConfig& eq, const EqPreset& preset);
void apply_preset(settings::CompressorConfig& compressor, const CompressorPreset& preset);
void apply_preset(settings::ReverbConfig& reverb, const ReverbPreset& preset);

// "Bypass": every plug-in slot disabled (slots, order and states kept), every
// effect at its defaults and off.
void bypass_track(settings::TrackFxConfig& fx);
// "Vocal Chain": gate, EQ, de-esser and compressor set and on; noise
// reduction, delay, reverb and the slots left alone.
void vocal_chain(settings::TrackFxConfig& fx);

// ---- summaries: the text a closed section shows ----
std::string eq_summary(const settings::ParametricEqConfig& eq, Language language);
std::string compressor_summary(const settings::CompressorConfig& compressor, Language language);
std::string gate_deesser_summary(const settings::NoiseGateConfig& gate,
                                 const settings::DeEsserConfig& deesser, Language language);
std::string noise_reduction_summary(const settings::NoiseReductionConfig& nr, bool has_profile,
                                    Language language);
std::string delay_summary(const settings::DelayConfig& delay, Language language);
std::string reverb_summary(const settings::ReverbConfig& reverb, Language language);

// The track's swatch: its colour as stored in the dark theme, each channel ×
// 0.72 (truncated) in the light theme.
gui::Color track_swatch_colour(core::Rgb colour, bool dark);

// The noise-profile view's 64 points in the plot rectangle, or none when the
// profile has fewer than 4 bins (an empty box is drawn then).
std::optional<std::array<gui::Vec2, 64>> noise_profile_points(const settings::NoiseProfile& profile,
                                                              gui::Rect plot);

// ---- section headers (each returns a new on/off state, or none) ----
std::optional<bool> show_eq_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                    std::string_view summary, settings::ParametricEqConfig& eq);
std::optional<bool> show_compressor_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                            std::string_view summary,
                                            settings::CompressorConfig& compressor);
std::optional<bool> show_gate_deesser_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                              std::string_view summary);
std::optional<bool> show_noise_reduction_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                                 std::string_view summary);
std::optional<bool> show_delay_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                       std::string_view summary, settings::DelayConfig& delay);
std::optional<bool> show_reverb_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                        std::string_view summary);

// ---- rows inside the sections ----
void eq_presets(gui::Ui& ui, FxPage& page, settings::ParametricEqConfig& eq);
void compressor_presets(gui::Ui& ui, FxPage& page, settings::CompressorConfig& compressor);
void reverb_presets(gui::Ui& ui, FxPage& page, settings::ReverbConfig& reverb);

// The track header row: swatch, name, "Bypass" and "Vocal Chain" ("Vocal
// Chain" also opens the EQ, compressor and gate sections).
void track_fx_header(gui::Ui& ui, FxPage& page, gui::Color swatch, const core::Track& track,
                     settings::TrackFxConfig& fx, bool& eq_open, bool& compressor_open,
                     bool& gate_open);
// The sub-headers inside "Gate & De-Esser".
void noise_gate_header(gui::Ui& ui, FxPage& page, settings::NoiseGateConfig& gate);
void deesser_header(gui::Ui& ui, FxPage& page, settings::DeEsserConfig& deesser);
// "1. Capture Noise Profile" and "Apply" (dimmed and not clickable without a
// profile).
void noise_profile_buttons(gui::Ui& ui, FxPage& page, bool has_profile);
// The learned noise floor as a curve in a 40-point box.
void noise_profile_view(gui::Ui& ui, const ThemePalette& palette,
                        const settings::NoiseProfile& profile);

}  // namespace quillet::ui
