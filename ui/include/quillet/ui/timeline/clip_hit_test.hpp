// What lies under the pointer in a lane: a clip's geometry with its fade
// handles, the hit test over the tools, and the lane's cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "quillet/core/clip.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

// A clip's rectangle in a lane and its two fade handles.
struct ClipGeometry {
    // x(start) and x(start + length), the sum saturating.
    float left = 0.0f;
    float right = 0.0f;
    // Lane top + 4 and lane bottom − 4.
    float top = 0.0f;
    float bottom = 0.0f;
    // min(top + 18, bottom).
    float title_bottom = 0.0f;
    // At y = min(title_bottom + 5, bottom − 4). A present fade's handle sits at
    // its end, kept 5 px inside the clip (or at its middle); a missing fade's
    // handle 7.5 px inside the edge (or at the middle).
    gui::Vec2 fade_in_handle;
    gui::Vec2 fade_out_handle;

    float width() const { return right - left; }
};
ClipGeometry clip_rect(const core::Clip& clip, gui::Rect lane, const TimeAxis& axis);

// The result of the hit test. Clips are scanned from the last to the first, so
// the clip drawn on top wins.
struct ClipHit {
    enum class Kind : std::uint8_t {
        RazorMiss = 0,
        RazorOnClip = 1,
        OnClip = 2,
        OnPlayhead = 3,
        Nothing = 5,
    };
    Kind kind = Kind::Nothing;
    // RazorOnClip and OnClip.
    std::uint64_t clip_id = 0;
    // OnClip.
    ClipPart part = ClipPart::Body;
    // RazorOnClip: the pointer x; OnPlayhead: the pointer y.
    float at = 0.0f;
    // The clip whose rectangle, widened by 6 px left and right and 2 px above
    // and below, holds the pointer.
    std::optional<std::uint64_t> hovered_clip;

    bool on_clip() const { return kind == Kind::OnClip; }
};

// Razor: the clip under x, whatever the y. Otherwise, in order: fade handles
// (8.5 px reach when the fade exists, 7.5 when not), trim edges (7 px, less on
// clips under 24 px), the playhead (5.5 px; with Select before clip bodies),
// clip bodies (with Select only their title bar).
ClipHit clip_hit_test(std::span<const core::Clip> clips, gui::Rect lane, std::uint32_t rate,
                      std::uint64_t playhead_frame, const TimelineView& view, gui::Vec2 pointer);

// The lane's cursor this frame: the drag in progress decides, else the hit
// test at the hovered pointer; none when the lane is neither dragged nor
// hovered.
struct LaneCursorState {
    // A clip drag of this lane's track, and its part.
    std::optional<ClipPart> clip_drag_part;
    bool playhead_drag = false;
    // The lane is dragged while a range drag exists.
    bool range_dragging = false;
    // The hit test at the pointer while hovered.
    std::optional<ClipHit> hover;
    ToolMode tool = ToolMode::Select;
};
std::optional<gui::CursorShape> lane_cursor(const LaneCursorState& state);

}  // namespace quillet::ui
