// The view state of the timeline: selection of track and clip, scroll, zoom,
// tool and the view's switches.
#pragma once

#include <cstdint>
#include <optional>

namespace quillet::ui {

enum class ToolMode : std::uint8_t { Select = 0, Move = 1, Razor = 2 };

// A clip named by its track and its own id.
struct ClipRef {
    std::uint64_t track_id = 0;
    std::uint64_t clip_id = 0;
    friend bool operator==(const ClipRef&, const ClipRef&) = default;
};

struct TimelineView {
    std::optional<std::uint64_t> selected_track;
    std::optional<ClipRef> selected_clip;
    double scroll_seconds = 0.0;
    // Zoom, kept within 0.15..24000 (zoom.hpp).
    double pixels_per_second = 120.0;
    float view_width = 900.0f;
    bool magnetic_snap = true;
    bool auto_scroll = true;
    ToolMode tool = ToolMode::Select;
};

}  // namespace quillet::ui
