// The view state of the timeline: selection of track and clip, the drags in
// progress, the waveform cache, scroll, zoom, tool and the view's switches.
// Owned by the application record; replaced whole by a new or opened project.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillet/ui/app/gesture_undo.hpp"
#include "quillet/ui/timeline/snap_candidates.hpp"
#include "quillet/ui/timeline/waveform_cache.hpp"

namespace quillet::ui {

enum class ToolMode : std::uint8_t { Select = 0, Move = 1, Razor = 2 };

// A clip named by its track and its own id.
struct ClipRef {
    std::uint64_t track_id = 0;
    std::uint64_t clip_id = 0;
    friend bool operator==(const ClipRef&, const ClipRef&) = default;
};

// A playhead drag in a lane; none while `active` is 0.
struct PlayheadDrag {
    std::uint8_t active = 0;
    std::uint64_t track_id = 0;
    bool is_active() const { return active != 0; }
};

// A time-range drag in a lane; none while `scope` is 2 (0 all tracks, 1 one track).
struct RangeDrag {
    std::uint64_t anchor = 0;
    std::uint8_t scope = 2;
    std::uint64_t track_id = 0;
    bool is_active() const { return scope != 2; }
};

// A clip edge lying exactly on a snap target.
struct SnapPartner {
    std::uint64_t track_id = 0;
    std::uint64_t clip_id = 0;
    bool at_start = false;
};

struct SnapGuide {
    std::string label;
    std::vector<SnapPartner> partners;
    std::uint64_t frame = 0;
};

// Feedback of the magnetic snap of the clip drag in progress.
struct SnapIndicator {
    SnapGuide first;
    std::optional<SnapGuide> second;
    std::chrono::steady_clock::time_point snapped_at;
    std::uint64_t track_id = 0;
    std::uint64_t clip_id = 0;
};

// A volume automation point drag; none while `phase` is 2 (0 grabbed, 1 moved).
struct AutomationDrag {
    std::uint64_t track_id = 0;
    std::uint64_t point_index = 0;
    std::uint8_t phase = 2;
    bool is_active() const { return phase != 2; }
};

enum class ClipPart : std::uint8_t {
    Body = 0,
    TrimStart = 1,
    TrimEnd = 2,
    FadeIn = 3,
    FadeOut = 4
};

// A clip move, trim or fade drag; none while `snapped` is 2.
struct ClipDrag {
    std::uint64_t track_id = 0;
    std::uint64_t clip_id = 0;
    double grab_seconds = 0.0;
    std::uint64_t start = 0;
    std::uint64_t source_offset = 0;
    std::uint64_t length = 0;
    std::uint64_t fade_in = 0;
    std::uint64_t fade_out = 0;
    ClipPart part = ClipPart::Body;
    bool undo_taken = false;
    std::uint8_t snapped = 2;
    bool is_active() const { return snapped != 2; }
};

// 0 move the thumb, 1 its left end, 2 its right end, 255 no drag.
enum class ScrollbarDragMode : std::uint8_t { Thumb = 0, LeftEnd = 1, RightEnd = 2, None = 255 };

struct ScrollbarDrag {
    double scroll_at_start = 0.0;
    double visible_at_start = 0.0;
    double extent_at_start = 0.0;
    float pointer_at_start = 0.0f;
    ScrollbarDragMode mode = ScrollbarDragMode::None;
    bool is_active() const { return mode != ScrollbarDragMode::None; }
};

struct TimelineView {
    std::optional<std::uint64_t> selected_track;
    std::optional<ClipRef> selected_clip;
    PlayheadDrag playhead_drag;
    RangeDrag range_drag;
    std::optional<SnapIndicator> snap_indicator;
    // The marker dragged in the ruler; phase 0 pressed, 1 moving, 2 none.
    std::uint64_t marker_drag_id = 0;
    std::uint8_t marker_drag_phase = 2;
    AutomationDrag automation_drag;
    ClipDrag clip_drag;
    ScrollbarDrag scrollbar_drag;
    // The edit points of the clip drag in progress, kept between its frames.
    SnapCandidates snap_candidates;
    WaveformColumnCache waveform_cache;
    // Time at the lanes' left edge, never negative.
    double scroll_seconds = 0.0;
    // Zoom, kept within 0.15..24000.
    double pixels_per_second = 120.0;
    // Width of the lanes area as the panel measured it this frame.
    float view_width = 900.0f;
    bool magnetic_snap = true;
    bool auto_scroll = true;
    // Playback or a recording ran when the panel last drew its tracks.
    bool transport_ran = false;
    ToolMode tool = ToolMode::Select;
    // Off only where a measurement weighs what the ruler and the footer cost.
    bool ruler_and_footer = true;
    // The undo entries of the track headers' gestures: chips, gain and pan by
    // pointer, names by the focus of their field.
    GestureUndo header_undo;
    GestureUndo rename_undo;

    // Some drag of the canvas, the ruler or the scroll bar is in progress.
    bool any_drag_active() const {
        return marker_drag_phase != 2 || automation_drag.is_active() || playhead_drag.is_active() ||
               range_drag.is_active() || clip_drag.is_active() || scrollbar_drag.is_active();
    }

    // Ends the drags that edit the project (a clip, an automation point, a
    // ruler marker) without their release steps. Undo and Redo call this first:
    // a drag that went on would keep changing what the undo restored (from
    // values taken before it, or through a point index that now names another
    // point) with no undo entry of its own. The rest of that pointer gesture
    // finds no drag to drive and changes nothing.
    void end_editing_drags() {
        clip_drag = ClipDrag{};
        snap_indicator.reset();
        snap_candidates.clear();
        automation_drag = AutomationDrag{};
        marker_drag_phase = 2;
    }
};

}  // namespace quillet::ui
