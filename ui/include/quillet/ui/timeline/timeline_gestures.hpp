// The places where the lane's pointer gestures plug into the canvas: clip
// moves, trims, fades and the razor; range selection and playhead drags;
// volume automation; magnetic snapping and its feedback. The canvas calls each
// at its step of a row; every one receives the same description of the lane.
//
// What a press, drag or release does is a plain reducer over a `Lane` and one
// frame's `LaneInput` (clip_gestures.hpp, range_gestures.hpp); the hooks here
// read the toolkit's report into that record, run the reducer and hand its
// cursor and repaint wishes back to the toolkit. The drawing hooks only read,
// and run before the gestures of the frame.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "quillet/core/project.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/gui/painter.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"
#include "quillet/ui/timeline/track_header.hpp"

namespace quillet::ui {

// One track row's lane as the gestures see it.
struct Lane {
    core::Project& project;
    TimelineView& view;
    std::size_t track_index = 0;
    std::uint64_t track_id = 0;
    gui::Rect rect;
    TimeAxis axis;
    std::uint64_t playhead_frame = 0;
    // A recording runs (the playhead is drawn red).
    bool recording = false;
    Language language = Language::English;
    TimelineSlots& slots;

    const core::Track& track() const { return project.tracks[track_index]; }
};

// What the lane's interaction area and the frame's input reported.
struct LaneInput {
    bool hovered = false;
    // A primary press and release that did not become a drag.
    bool clicked = false;
    // The release completing a second click (it also counts as a click).
    bool double_clicked = false;
    bool secondary_clicked = false;
    // A drag start comes with its first drag frame.
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    std::optional<gui::Vec2> hover_pos;
    std::optional<gui::Vec2> interact_pos;
    std::optional<gui::Vec2> press_origin;
    gui::Modifiers modifiers;
    // The toolkit's frame time (edge auto-scroll) and the frame's clock (the
    // snap glow).
    float frame_seconds = 0.0f;
    std::chrono::steady_clock::time_point now;

    // The pointer of a click or drag: the interaction position, else the
    // hover position.
    std::optional<gui::Vec2> pointer() const { return interact_pos ? interact_pos : hover_pos; }
    static LaneInput of(const gui::Response& response, const gui::FrameInput& input,
                        std::chrono::steady_clock::time_point now);
};

// What a lane's gestures ask of the window this frame.
struct LaneOutcome {
    std::optional<gui::CursorShape> cursor;
    // Another frame at once (an edge auto-scroll goes on without pointer events).
    bool repaint = false;
};

// What the canvas hands every hook of a row.
struct LaneContext {
    gui::Ui& ui;
    const gui::Painter& painter;
    Lane lane;
    // The lane's interaction area this frame.
    const gui::Response& response;
    const ThemePalette& palette;
    std::chrono::steady_clock::time_point now;
};

// The volume curve and its points, when the track has points or shows them.
void draw_volume_automation(LaneContext& lane);
// The snap guides of a clip drag in progress.
void draw_snap_feedback(LaneContext& lane);
// Hover and drag feedback of clips, razor and playhead (automation hidden).
void draw_lane_feedback(LaneContext& lane);
// The lane's gestures: automation editing when shown, else clips, razor,
// range and playhead.
void automation_lane_gestures(LaneContext& lane);
void clip_lane_gestures(LaneContext& lane);

}  // namespace quillet::ui
