// The timeline's footer: under the track headers the visible time range and
// the zoom (a click fits the project), under the lanes the horizontal scroll
// bar, which is also a zoom control and an overview of every track's clips,
// the time selection and the playhead.
//
// The scroll bar's extent E (seconds) covers the project with room to spare
// and the view; during a drag it stays as it was at the drag's start, and
// every drag frame applies its step to the snapshot taken then, so the thumb
// never creeps. `run_scrollbar` is the plain reducer of one frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

// The scroll bar of a frame.
struct ScrollbarGeometry {
    // The track: xs..xe × ty..by; proportions use L = max(xe − xs, 24).
    float xs = 0.0f;
    float xe = 0.0f;
    float ty = 0.0f;
    float by = 0.0f;
    float length = 24.0f;
    // The lanes' width for the zoom limits, the visible and the whole
    // duration, in seconds.
    double lanes_width = 100.0;
    double visible = 0.0;
    double extent = 1.0;
    // The thumb (at least 28 px wide) and the width of its end zones.
    float xa = 0.0f;
    float xb = 0.0f;
    float end_zone = 7.0f;

    bool in_thumb_reach(float x) const { return x >= xa - 4.0f && x <= xb + 4.0f; }
    // The x of a time on the bar.
    float x_of(double seconds) const;
};
// `footer` is the panel's bottom 20 px (full width), `x0` the lanes' left edge;
// `project_seconds` is the project's duration (`Project::duration_secs`).
ScrollbarGeometry scrollbar_geometry(gui::Rect footer, float x0, const TimelineView& view,
                                     double project_seconds);
ScrollbarGeometry scrollbar_geometry(gui::Rect footer, float x0, const TimelineView& view,
                                     const core::Project& project);

struct ScrollbarInput {
    bool hovered = false;
    bool clicked = false;
    bool double_clicked = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    std::optional<gui::Vec2> pointer;
    std::optional<gui::Vec2> press_origin;
};
// One frame of the scroll bar: a double click fits the project, a drag moves
// the thumb or one of its ends (changing the zoom), a press or click beside
// the thumb centres the view there. Returns the cursor.
std::optional<gui::CursorShape> run_scrollbar(TimelineView& view, const core::Project& project,
                                              const ScrollbarGeometry& bar,
                                              const ScrollbarInput& input);

// "120 px/s", or "2.4k px/s" from 1000 px/s on.
std::string zoom_text(double pixels_per_second);

// The overview row of track `index` of `count`: its top and bottom.
std::pair<float, float> overview_row(const ScrollbarGeometry& bar, std::size_t index,
                                     std::size_t count);
// The overview bar of frames [start, end): at least 1.5 px wide.
std::pair<float, float> overview_span(const ScrollbarGeometry& bar, std::uint64_t start,
                                      std::uint64_t end, std::uint32_t rate);

// A thin overview row drawn as what its bars add up to. A bar without
// anti-aliasing fills the pixel columns whose centres it covers, and bars of
// one colour at one alpha stacked k deep look like one layer at alpha
// 1 − (1 − α)^k: so the row is drawn as runs of whole columns of equal depth,
// a few hundred quads for thousands of clips, and looks as the bars would.
struct OverviewRun {
    float x0 = 0.0f;
    float x1 = 0.0f;
    int depth = 0;
    friend bool operator==(const OverviewRun&, const OverviewRun&) = default;
};
class OverviewRow {
  public:
    // Columns from x `left` (whole) to `right`.
    OverviewRow(float left, float right);
    void add(float x0, float x1);
    std::vector<OverviewRun> runs() const;

  private:
    int first_ = 0;
    std::vector<int> steps_;
};
// The alpha (premultiplied byte) of `depth` stacked layers of alpha `alpha`.
std::uint8_t stacked_alpha(std::uint8_t alpha, int depth);

// Draws the footer into the panel's bottom 20 px and runs its gestures.
void show_scroll_footer(gui::Ui& ui, const ThemePalette& palette, Language language,
                        core::Project& project, TimelineView& view, gui::Rect footer, float x0,
                        std::uint64_t playhead_frame);

}  // namespace quillet::ui
