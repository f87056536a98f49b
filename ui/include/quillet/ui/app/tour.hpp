// The quick tour's state in the application record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "quillet/gui/geometry.hpp"

namespace quillet::ui {

struct TourState {
    // 0 to 5.
    std::uint64_t step = 0;
    // The highlight drawn in the previous frame; none at the start of a tour.
    std::optional<gui::Rect> last_highlight;
};

// The screen areas of the six tour steps, recorded by the panels as they draw
// and kept from frame to frame.
struct TourHighlightRects {
    std::array<std::optional<gui::Rect>, 6> rects;
};

}  // namespace quillet::ui
