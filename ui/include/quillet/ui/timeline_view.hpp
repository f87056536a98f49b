// The view state of the timeline: selection of track and clip, scroll, zoom,
// tool and the view's switches.
#pragma once

#include <cstdint>
#include <optional>

namespace quillet::ui {

enum class ToolMode : std::uint8_t { Select = 0, Move = 1, Razor = 2 };

struct TimelineView {
    std::optional<std::uint64_t> selected_track;
    std::optional<std::uint64_t> selected_clip;
    double scroll_seconds = 0.0;
    float pixels_per_second = 120.0f;
    float view_width = 900.0f;
    bool magnetic_snap = true;
    bool auto_scroll = true;
    ToolMode tool = ToolMode::Select;
};

}  // namespace quillet::ui
