// The stereo field and loudness card of the master page: its heading row with
// "Reset Meters" and, while mono monitoring is on, "MONO ON"; the goniometer
// of the last master block; the true-peak and loudness read-out boxes. All of
// it is drawn anew every frame from the frame's meter readings.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "quillet/gui/color.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

// ---- rules ----

// A meter value at or below −69.5 is no reading: "--.-".
bool meter_has_reading(float value);
// "+{:.1f}" at or above 0, "{:.1f}" below; "--.-" without a reading.
std::string true_peak_text(float dbtp);
// "{:.1f}"; "--.-" without a reading.
std::string loudness_text(float lufs);
// The true peak's colour: `text_faint` without a reading, `red` above −0.1,
// else `text_muted`.
gui::Color true_peak_readout_colour(float dbtp, const ThemePalette& palette);
// The held maximum's: `red` above −0.1, `amber` above −1.0, `text` with a
// reading, else `text_faint`.
gui::Color true_peak_max_colour(float dbtp, const ThemePalette& palette);
// Box 1's outline: `red` while the held maximum is above −0.1, else `border`.
gui::Color true_peak_box_outline(float max_dbtp, const ThemePalette& palette);
// "PDC {:.1f}ms" in `accent` from 0.05 ms up, else "PDC 0ms" in `text_faint`.
struct PdcText {
    std::string text;
    gui::Color colour;
};
PdcText pdc_text(float latency_ms, const ThemePalette& palette);

// A scope pair's point relative to the centre, y up: (k (r − l), k (l + r))
// with k = u / √2, scaled down to length u when longer.
gui::Vec2 scope_point(float left, float right, float radius);
// The trace is drawn only when some pair passes ±0.002.
bool scope_has_trace(std::span<const std::array<float, 2>> pairs);

// ---- drawing ----

// The heading row. "Reset Meters" writes `FxPanelRequest::ResetMeters`;
// "MONO ON" switches mono monitoring off and sets the changed mark.
void stereo_field_header(gui::Ui& ui, FxPage& page, bool& mono_monitor,
                         std::optional<gui::Rect>* mono_button = nullptr);
// The scope (`side` × `side`), 6 points, then the read-out boxes in a column
// `readouts` wide. Returns the rectangles of the scope and of box 1.
struct StereoFieldRects {
    gui::Rect scope;
    gui::Rect true_peak_box;
};
StereoFieldRects stereo_field_scope(gui::Ui& ui, const ThemePalette& palette,
                                    const FxMeterReadings& meters, float side, float readouts,
                                    Language language);

}  // namespace quillet::ui
