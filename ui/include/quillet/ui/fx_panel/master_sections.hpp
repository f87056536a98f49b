// The master page's pieces: the heading row with "Bypass", "Podcast" and
// "Stream" and every value they write, the headers of the true-peak limiter,
// master EQ and glue compressor sections with their chips, the summaries, the
// stereo-field card's column widths and the phase-correlation bar. They edit
// the page's copy of the `MasterBusConfig`, set the page's changed mark and
// may write the page's request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

// ---- what the chips write ----

// A new project's master bus, keeping mono monitoring and the plug-in slots
// (their order and states), which are disabled.
void master_bypass(settings::MasterBusConfig& master);
// EQ, glue compressor and limiter set and switched on; the slots stay.
void master_podcast(settings::MasterBusConfig& master);
void master_stream(settings::MasterBusConfig& master);
// Drive 0, ceiling −1, release 80, automatic release on; `enabled` stays.
void limiter_default(settings::TruePeakLimiterConfig& limiter);

// "{:.1f}dBTP · {:+.1f}dB" of ceiling and drive while on, else "Off".
std::string limiter_summary(const settings::TruePeakLimiterConfig& limiter, Language language);

// The stereo-field card's two columns for a card `width` wide: the scope's
// side clamp(0.44 w, 96, 122) and the read-outs max(w − side − 8, 100).
struct StereoFieldColumns {
    float scope = 0.0f;
    float readouts = 0.0f;
};
StereoFieldColumns stereo_field_columns(float width);

// The phase-correlation bar: the correlation limited to −1..+1, the filled
// span from the centre (none while |c| ≤ 0.01) and its colour, the value text
// and its colour.
struct CorrelationBar {
    float value = 0.0f;
    // Signed length of the fill as a share of the half width; none: no fill.
    std::optional<float> fill;
    gui::Color fill_colour;
    std::string text;
    gui::Color text_colour;
};
CorrelationBar correlation_bar(float correlation, const ThemePalette& palette);

// ---- drawing ----

// The heading row: swatch, "Master Bus", then "Bypass", "Podcast", "Stream"
// from the right edge ("Podcast" and "Stream" also open the limiter section).
void master_bus_header(gui::Ui& ui, FxPage& page, settings::MasterBusConfig& master,
                       bool& limiter_open);
std::optional<bool> show_limiter_section(gui::Ui& ui, FxPage& page, bool& open,
                                         std::string_view summary,
                                         settings::TruePeakLimiterConfig& limiter);
std::optional<bool> show_master_eq_section(gui::Ui& ui, FxPage& page, bool& open,
                                           std::string_view summary,
                                           settings::ParametricEqConfig& eq);
std::optional<bool> show_glue_comp_section(gui::Ui& ui, FxPage& page, bool& open,
                                           std::string_view summary,
                                           settings::CompressorConfig& glue);
// The bar across the available width, 19 points high.
void phase_correlation_bar(gui::Ui& ui, const ThemePalette& palette, float correlation);

}  // namespace quillet::ui
