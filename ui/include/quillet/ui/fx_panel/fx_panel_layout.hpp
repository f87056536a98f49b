// Where the FX panel drew what tests and the window tests' probe aim at and
// look at, recorded every frame the panel is drawn (none for what it did not
// draw), as the quick tour's rectangles are.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "quillet/gui/geometry.hpp"

namespace quillet::ui {

// The spectrogram settings section's controls (the header row is among
// `section_headers`); the body's only while it is open.
struct SpectrogramSectionLayout {
    // The "Log Hz" switch while open, the summary while closed.
    std::optional<gui::Rect> log_switch;
    std::optional<gui::Rect> summary;
    // "512" to "4096", and "Magma" to "Mono".
    std::array<std::optional<gui::Rect>, 4> fft_chips;
    std::array<std::optional<gui::Rect>, 4> colormap_chips;
    std::optional<gui::Rect> floor_slider;
    std::optional<gui::Rect> ceiling_slider;
};

struct FxPanelLayout {
    // The header rows of the sections, by `FxSection`.
    std::array<std::optional<gui::Rect>, 10> section_headers;
    // The EQ curve graph of the page shown.
    std::optional<gui::Rect> eq_graph;
    // The track page's header row, or the master page's heading row.
    std::optional<gui::Rect> heading_row;
    // The master page's stereo-field card: its heading row, the "MONO ON"
    // button while mono monitoring is on, the scope and the true-peak box.
    std::optional<gui::Rect> stereo_field_heading;
    std::optional<gui::Rect> mono_button;
    std::optional<gui::Rect> scope;
    std::optional<gui::Rect> true_peak_box;
    // The bypass switches of the page's plug-in chain, in chain order.
    std::vector<gui::Rect> plugin_switches;
    SpectrogramSectionLayout spectrogram;
};

}  // namespace quillet::ui
