// The time ruler: the right part of the timeline's header strip, above the
// lanes. It shows labelled ticks, the loop range, the markers as flags, the
// playhead's head and the guides of a snap in progress. A click seeks, a drag
// scrubs, dragging a flag moves its marker (one undo entry per drag), and a
// double or right click on a flag asks for the marker editor.
//
// `run_ruler` is the plain reducer of one frame; `show_time_ruler` reads the
// toolkit into it and draws.
#pragma once

#include <cstdint>
#include <optional>

#include "quillet/core/project.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/timeline_request.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

inline constexpr float kRulerHeight = 34.0f;

// What the ruler's interaction area reported this frame.
struct RulerInput {
    bool hovered = false;
    bool clicked = false;
    bool double_clicked = false;
    bool secondary_clicked = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    // The area's interaction position, else the latest pointer position.
    std::optional<gui::Vec2> pointer;
    std::optional<gui::Vec2> press_origin;
    float frame_seconds = 0.0f;
};

struct RulerOutcome {
    std::optional<gui::CursorShape> cursor;
    std::optional<TimelineRequest> request;
    bool repaint = false;
};

// One frame of the ruler over `ruler` (x0..right × top..top + 34): the cursor,
// a marker drag (start, drag, end), the marker editor, then seeking and
// scrubbing. Marker moves raise the revision and set the unsaved flag.
RulerOutcome run_ruler(core::Project& project, TimelineView& view, gui::Rect ruler,
                       std::uint64_t playhead_frame, const RulerInput& input);

// The frames the loop bar covers while looping: the play range when one is
// set, else the loop range, else the whole project; none when that range is
// empty or the project is.
std::optional<core::FrameRange> loop_bar_range(const core::Project& project);

// Reads the ruler's area, runs the reducer and draws the ruler; writes a seek
// or the marker editor into `request`.
void show_time_ruler(gui::Ui& ui, const ThemePalette& palette, core::Project& project,
                     TimelineView& view, gui::Rect ruler, std::uint64_t playhead_frame,
                     std::optional<TimelineRequest>& request);

}  // namespace quillet::ui
