// Where the FX panel drew what tests and the window tests' probe aim at and
// look at, recorded every frame the panel is drawn (none for what it did not
// draw), as the quick tour's rectangles are.
#pragma once

#include <array>
#include <optional>

#include "quillet/gui/geometry.hpp"

namespace quillet::ui {

struct FxPanelLayout {
    // The header rows of the sections, by `FxSection`.
    std::array<std::optional<gui::Rect>, 10> section_headers;
    // The EQ curve graph of the page shown.
    std::optional<gui::Rect> eq_graph;
    // The track page's header row, or the master page's heading row.
    std::optional<gui::Rect> heading_row;
};

}  // namespace quillet::ui
