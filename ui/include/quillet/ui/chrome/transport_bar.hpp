// The transport bar, the second row of the top chrome: the tool selector, the
// transport buttons, the time display with its read-outs, and at the right the
// loudness box, the output meter, the mono switch and the master gain. It acts
// on the application record and the engine at once; the read-outs and meter
// colours are plain functions so the tests can check them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "quillet/core/project.hpp"
#include "quillet/gui/color.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

struct App;

inline constexpr int kMeterSegments = 24;

// Draws the bar into the transport row's horizontal layout. `row_top` and
// `row_right` are the top and right edges of the 34-point row.
void transport_tool_bar(App& app, gui::Ui& ui, const ThemePalette& palette, Language language,
                        float row_top, float row_right);
// The same, also telling where the five transport buttons were drawn.
struct TransportButtonRects;
void transport_tool_bar_drawn(App& app, gui::Ui& ui, const ThemePalette& palette, Language language,
                              float row_top, float row_right, TransportButtonRects* drawn);

// Where the transport buttons lie in a transport row whose left edge is `left`
// and whose vertical centre is `center_y` (the layout the bar draws); used to
// aim at them from outside, as the window test does.
struct TransportButtonRects {
    gui::Rect rewind;
    gui::Rect play;
    gui::Rect stop;
    gui::Rect record;
    gui::Rect loop;
};
TransportButtonRects transport_button_rects(float left, float center_y);

// The loop button's tooltip, in Linux key form, naming the key that toggles
// the loop in the preset.
std::string loop_button_hover(Language language, KeymapPreset keymap);

// "{:02}:{:06.3}" of the playhead.
std::string transport_time_text(std::uint64_t frame, std::uint32_t rate);
// "{:.1} kHz · {} trk".
std::string rate_and_tracks_text(std::uint32_t rate, std::size_t tracks);
// "SEL {:.2}s" with a valid selection, else "LEN {:.1}s" of the project.
std::string length_text(const core::Project& project);

// A 60 dB scale from -60 dBFS to 0 dBFS, 0..1; 0 for |x| ≤ 1e-6.
float meter_fraction(float x);
// The colour of meter segment i (0..23) for a peak and a second value.
gui::Color meter_segment_colour(int segment, float peak, float second, const ThemePalette& palette);
// The four meter values: while recording the input (second 0.7 × input),
// else the output's peak and RMS, else 0.
struct MeterValues {
    std::array<float, 2> peak{};
    std::array<float, 2> second{};
};
MeterValues meter_values(const TransportReadout& readout, bool engine);

// "{:.1}" above -69.5, else "--.-".
std::string loudness_value_text(float value);
gui::Color loudness_box_stroke(float true_peak, const ThemePalette& palette);
gui::Color short_term_colour(float short_term, const ThemePalette& palette);
gui::Color true_peak_colour(float true_peak, const ThemePalette& palette);

}  // namespace quillet::ui
