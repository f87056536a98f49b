// Where a track header's controls lie in a frame of the whole update, from
// the layout the canvas uses, for tests that click and type into them.
#pragma once

#include <cstddef>

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"

namespace quillet::ui::testing {

// Positions of a track header's controls:
// the header inset 12 / 6 points into the row, the name row (18 points), 3
// points of spacing and 2 of space, the chip row (20 points: R, M, S, 21
// points wide, 4 apart), then 3 + 3 points and the gain slider under 2 more.
struct HeaderPoints {
    gui::Vec2 name;
    gui::Vec2 mute;
    gui::Vec2 solo;
    // The gain slider's track runs 104 points from `gain_start`.
    gui::Vec2 gain_start;
    gui::Vec2 pan;
};

inline HeaderPoints header_points(const App& app, std::size_t index) {
    const gui::Rect canvas = *app.tour_highlight_rects.rects[3];
    const float left = canvas.min.x - kTrackHeaderWidth;
    float top = canvas.min.y + kTimelineHeaderHeight;
    for (std::size_t i = 0; i < index; ++i)
        top += track_row_height(app.project.tracks[i].height);
    const gui::Vec2 inset{left + 12.0f, top + 6.0f};
    const float chips = inset.y + 18.0f + 3.0f + 2.0f;
    const float gain = chips + 20.0f + 3.0f + 3.0f + 2.0f;
    return {{inset.x + 20.0f, inset.y + 9.0f},
            {inset.x + 25.0f + 10.5f, chips + 10.0f},
            {inset.x + 50.0f + 10.5f, chips + 10.0f},
            {inset.x + 5.0f, gain + 9.0f},
            {left + 242.0f - 9.0f - 26.0f, gain - 2.0f + 15.0f}};
}

}  // namespace quillet::ui::testing
