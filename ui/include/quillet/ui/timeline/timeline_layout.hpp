// The timeline's geometry and rules as plain functions over plain records: the
// time axis, the panel's areas, the rows, what a clip looks like where, the
// grid, the selection band, the playhead, the live recording's columns, how the
// view follows the playhead and what wheel, pinch and middle-button input do.
// The panel and the canvas draw with these; the tests check them with tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillet/core/clip.hpp"
#include "quillet/core/peak_pyramid.hpp"
#include "quillet/core/recording_sink.hpp"
#include "quillet/core/selection.hpp"
#include "quillet/core/track.hpp"
#include "quillet/gui/color.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

inline constexpr float kTrackHeaderWidth = 242.0f;
inline constexpr float kTimelineHeaderHeight = 34.0f;
inline constexpr float kTimelineFooterHeight = 20.0f;
inline constexpr float kFinalRowHeight = 36.0f;
inline constexpr float kMinTrackHeight = 112.0f;
inline constexpr float kMaxTrackHeight = 320.0f;

// Frames and lane x positions: x(f) = lane left + pixels_per_second × (f / r −
// scroll_seconds), r = max(rate, 1); the product in double precision, narrowed
// before the addition.
struct TimeAxis {
    float lane_left = 0.0f;
    double scroll_seconds = 0.0;
    double pixels_per_second = 120.0;
    std::uint32_t rate = 48000;

    static TimeAxis of(const TimelineView& view, float lane_left, std::uint32_t rate) {
        return {lane_left, view.scroll_seconds, view.pixels_per_second, rate};
    }
    float x(std::uint64_t frame) const;
    // round(r × max(scroll + (x − lane left) / max(pps, 0.15), 0)), halves away from 0.
    std::uint64_t frame_at(float x) const;
};

// The areas of the timeline panel.
struct PanelGeometry {
    gui::Rect header_strip;
    gui::Rect header_column;
    gui::Rect ruler;
    gui::Rect lanes;
    gui::Rect footer;
    // Left edge of the lanes, where the time axis starts.
    float x0 = 0.0f;
    // max(width − 242, 100).
    float view_width = 100.0f;
};
PanelGeometry panel_geometry(gui::Rect panel);

// The stored height clamped to 112..320 (not a number: the new-track height).
float track_row_height(float stored);

// Rows stacked from `top`: one per track, then the final add-track row.
struct RowSpan {
    float top = 0.0f;
    float bottom = 0.0f;
};
std::vector<RowSpan> layout_rows(std::span<const float> stored_heights, float top);

// Whether a row between `top` and `bottom` meets the visible clip rectangle.
bool row_visible(float top, float bottom, gui::Rect visible);

// The track colour as drawn: as stored in the dark theme; in the light theme
// each channel × 0.72, truncated.
gui::Color track_colour(core::Rgb rgb, bool is_dark);

// The first grid step (seconds) at least 76 points wide; 600 when none is.
double grid_step(double pixels_per_second);
// The grid times from step × floor(scroll / step) while t ≤ scroll + lane width
// / pps + step, at most width / 76 + 3 of them, each later than the one before.
// The lanes' grid and the ruler's ticks both come from here.
std::vector<double> grid_times(double scroll_seconds, double pixels_per_second, float lane_width);

// Where a clip is drawn in a lane.
struct ClipLayout {
    float x0 = 0.0f;
    float x1 = 0.0f;
    // The visible part.
    float vl = 0.0f;
    float vr = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    float title_bottom = 0.0f;
    // The visible source frames [source_start, source_end).
    std::uint64_t source_start = 0;
    std::uint64_t source_end = 0;
    float visible_width() const { return std::max(vr - vl, 1.0f); }
    bool shows_name() const { return visible_width() > 32.0f; }
};
// None when the clip lies wholly left or right of the lane.
std::optional<ClipLayout> clip_layout(const core::Clip& clip, gui::Rect lane, const TimeAxis& axis);

// A fade's filled triangle and its line.
struct FadeShape {
    gui::Vec2 triangle[3];
    gui::Vec2 line_from;
    gui::Vec2 line_to;
};
std::optional<FadeShape> fade_in_shape(const core::Clip& clip, const ClipLayout& c,
                                       const TimeAxis& axis);
std::optional<FadeShape> fade_out_shape(const core::Clip& clip, const ClipLayout& c,
                                        const TimeAxis& axis);

// The mark of two neighbouring clips that overlap, when at least 4 points of it
// are visible: [next start, min(prev end, next end)] from lane top + 22 to the
// clips' bottom.
std::optional<gui::Rect> overlap_mark(const core::Clip& prev, const core::Clip& next,
                                      gui::Rect lane, const TimeAxis& axis);

// The time selection's band in this lane, when the selection is valid and
// covers all tracks or this one; empty-width bands still give the edges.
struct SelectionBand {
    gui::Rect fill;
    bool has_fill = false;
    float left_edge = 0.0f;
    float right_edge = 0.0f;
};
std::optional<SelectionBand> selection_band(const std::optional<core::Selection>& selection,
                                            std::uint64_t track_id, gui::Rect lane,
                                            const TimeAxis& axis);

// The playhead's x when it lies within the lane.
std::optional<float> playhead_x(std::uint64_t frame, gui::Rect lane, const TimeAxis& axis);

// The box of a live recording in a lane (at least 256 frames wide); none when
// it lies wholly outside.
std::optional<gui::Rect> live_recording_box(std::uint64_t start_frame, std::uint64_t frames_written,
                                            gui::Rect lane, const TimeAxis& axis);
// Columns of the recording's first channel for a box: n = round(width) within
// 1..1500, from the live 64-frame buckets.
std::vector<core::PeakEntry> live_recording_columns(const core::LivePeaks& live,
                                                    std::uint64_t start_frame, gui::Rect box,
                                                    const TimeAxis& axis);

// Follow the playhead: the new scroll position when the playhead has passed
// right − 40 or left the lanes' left edge, putting it 15 % into the lanes.
std::optional<double> follow_playhead(const TimelineView& view, std::uint64_t playhead_frame,
                                      std::uint32_t rate, float x0, float right);

// What wheel, pinch and middle-button input did this frame.
struct ZoomPanInput {
    float zoom_factor = 1.0f;
    gui::Vec2 scroll_delta;
    bool shift = false;
    bool ctrl = false;
    bool middle_down = false;
    float pointer_dx = 0.0f;
};
enum class ZoomPanAction { None, PinchZoom, WheelZoom, ScrollX, ShiftScroll, MiddleDrag };
// Applies the first rule that fits to the view; the pointer is at `pointer_x`
// (the caller has checked it lies in the panel right of x0).
ZoomPanAction apply_zoom_pan(TimelineView& view, const ZoomPanInput& input, float pointer_x,
                             float x0);

// Rounded to the nearest multiple of 1/32 point, as the panel lays out by hand.
float round_to_32nd(float v);

}  // namespace quillet::ui
