/*
 * Pure layout math for the timeline. TimeAxis converts between sample frames and screen x, and
 * panel_geometry splits the panel into header, ruler, lanes and footer. The other helpers stack
 * track rows and place clips, fades, overlaps, selection bands, the playhead and the
 * live-recording box inside a lane. clip_layout yields a ClipLayout whose visible edges and title
 * line the fade helpers reuse, and most placement helpers return std::nullopt when their item lies
 * outside the lane. grid_times, follow_playhead and apply_zoom_pan read or change the scroll and
 * zoom held in TimelineView.
 */
#include "quillet/ui/timeline/timeline_layout.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/base/numeric.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

// Clamps a zero sample rate to 1 so frame and second conversions never divide by zero; any nonzero
// rate such as 48000 passes through unchanged.
double layout_rate_of(std::uint32_t rate) {
    return static_cast<double>(std::max<std::uint32_t>(rate, 1));
}

}  // namespace

// Frame to screen x: frame / rate gives seconds, offset by the scroll and scaled by zoom. E.g.
// rate 48000, frame 96000, scroll 1 s, 100 px/s and lane_left 200 give 200 + 100 × (2 − 1) = 300.
float TimeAxis::x(std::uint64_t frame) const {
    const double seconds = static_cast<double>(frame) / layout_rate_of(rate);
    return lane_left + static_cast<float>(pixels_per_second * (seconds - scroll_seconds));
}

// Inverse of x(): pixel to seconds to the nearest frame. Zoom is floored at 0.15 px/s for the
// division, times left of zero clamp to frame 0, and saturating_cast keeps a huge time from
// overflowing the result. With the numbers above, px 300 gives frame 96000.
std::uint64_t TimeAxis::frame_at(float px) const {
    const double pps = std::max(pixels_per_second, 0.15);
    const double t = std::max(scroll_seconds + static_cast<double>(px - lane_left) / pps, 0.0);
    return base::saturating_cast<std::uint64_t>(std::round(layout_rate_of(rate) * t));
}

// A header strip of kTimelineHeaderHeight runs across the top, split at kTrackHeaderWidth into the
// header column and the ruler; the lanes fill the space down to the footer. The min/max calls keep
// every rect non-inverted when the panel is smaller than these constants, and view_width never
// drops below 100.
PanelGeometry panel_geometry(gui::Rect p) {
    PanelGeometry g;
    g.x0 = p.min.x + kTrackHeaderWidth;
    const float strip_bottom = p.min.y + kTimelineHeaderHeight;
    g.header_strip = {p.min, {p.max.x, strip_bottom}};
    g.header_column = {p.min, {std::min(g.x0, p.max.x), strip_bottom}};
    g.ruler = {{g.x0, p.min.y}, {std::max(p.max.x, g.x0), strip_bottom}};
    g.lanes = {{p.min.x, strip_bottom},
               {p.max.x, std::max(p.max.y - kTimelineFooterHeight, strip_bottom)}};
    g.footer = {{p.min.x, std::max(p.max.y - kTimelineFooterHeight, strip_bottom)}, p.max};
    g.view_width = std::max(p.width() - kTrackHeaderWidth, 100.0f);
    return g;
}

// A NaN stored height yields core::kNewTrackHeight; any other value is clamped to
// [kMinTrackHeight, kMaxTrackHeight].
float track_row_height(float stored) {
    if (std::isnan(stored))
        return core::kNewTrackHeight;
    return std::clamp(stored, kMinTrackHeight, kMaxTrackHeight);
}

// Each row starts where the previous one ended, and one extra row of kFinalRowHeight is appended
// after the tracks. The result therefore always has stored_heights.size() + 1 entries, even when
// there are no tracks.
std::vector<RowSpan> layout_rows(std::span<const float> stored_heights, float top) {
    std::vector<RowSpan> rows;
    rows.reserve(stored_heights.size() + 1);
    float y = top;
    for (float h : stored_heights) {
        const float bottom = y + track_row_height(h);
        rows.push_back({y, bottom});
        y = bottom;
    }
    rows.push_back({y, y + kFinalRowHeight});
    return rows;
}

// Open overlap test: a row that touches the visible rect only at an edge counts as hidden.
bool row_visible(float top, float bottom, gui::Rect visible) {
    return bottom > visible.min.y && top < visible.max.y;
}

gui::Color track_colour(core::Rgb rgb, bool is_dark) {
    if (is_dark)
        return gui::Color::rgb(rgb.r, rgb.g, rgb.b);
    auto dim = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::min(static_cast<float>(c) * 0.72f, 255.0f));
    };
    return gui::Color::rgb(dim(rgb.r), dim(rgb.g), dim(rgb.b));
}

// Picks the smallest step from the table whose ticks land at least 76 px apart. At 100 px/s, 0.5 s
// gives 50 px and 1 s gives 100 px, so 1 s is chosen. Zoom levels too far out even for 300 s fall
// back to 600 s.
double grid_step(double pixels_per_second) {
    static constexpr double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.25, 0.5, 1,  2,
                                        5,    10,   15,   30,  60,   120, 300};
    for (double step : kSteps) {
        if (pixels_per_second * step >= 76.0)
            return step;
    }
    return 600.0;
}

// Tick times run from the step-aligned time at or before the scroll position to one step past the
// right edge. E.g. scroll 3.3 s, 100 px/s and width 500 give step 1 and last = 3.3 + 5 + 1 = 9.3,
// so the ticks are 3 through 9: seven, under the limit of 500 / 76 + 3 ≈ 9.6.
std::vector<double> grid_times(double scroll_seconds, double pixels_per_second, float lane_width) {
    std::vector<double> times;
    const double step = grid_step(pixels_per_second);
    const double pps = std::max(pixels_per_second, 0.15);
    const double last = scroll_seconds + static_cast<double>(lane_width) / pps + step;
    // Ticks lie at least 76 px apart, so the width bounds their number. Far
    // out (a crafted project can put the view near 5e14 s) k + 1 rounds to k
    // and k × step stops advancing: the ticks end there too.
    const double limit = std::max(static_cast<double>(lane_width), 0.0) / 76.0 + 3.0;
    for (double k = std::floor(scroll_seconds / step);; k += 1.0) {
        const double t = k * step;
        // Written as !(t <= last) so that a NaN time also ends the loop.
        if (!(t <= last) || static_cast<double>(times.size()) >= limit)
            break;
        if (!times.empty() && !(t > times.back()))
            break;
        times.push_back(t);
    }
    return times;
}

// x0 and x1 are the clip's full on-screen edges, vl and vr those edges clipped to the lane, and
// top and bottom a 4 px inset with an 18 px title band below top. The result is nullopt when the
// clip lies wholly left or right of the lane.
std::optional<ClipLayout> clip_layout(const core::Clip& clip, gui::Rect lane,
                                      const TimeAxis& axis) {
    ClipLayout c;
    c.x0 = axis.x(clip.timeline_start);
    c.x1 = axis.x(clip.end());
    if (c.x0 > lane.max.x || c.x1 < lane.min.x)
        return std::nullopt;
    c.vl = std::max(c.x0, lane.min.x);
    c.vr = std::min(c.x1, lane.max.x);
    c.top = lane.min.y + 4.0f;
    c.bottom = lane.max.y - 4.0f;
    c.title_bottom = std::min(c.top + 18.0f, c.bottom);
    // The visible edges map back to timeline frames clamped into the clip, then to source frames
    // as source_offset plus the distance from the clip start. E.g. timeline_start 1000,
    // source_offset 500 and a visible start at frame 1200 give source_start 700.
    const std::uint64_t vs = std::max(axis.frame_at(c.vl), clip.timeline_start);
    const std::uint64_t ve = std::min(axis.frame_at(c.vr), clip.end());
    c.source_start = base::sat_add(clip.source_offset, vs - std::min(vs, clip.timeline_start));
    c.source_end = base::sat_add(clip.source_offset, ve - std::min(ve, clip.timeline_start));
    // When rounding puts the visible end before the visible start, the source range collapses to
    // empty instead of being reversed.
    if (ve < vs)
        c.source_end = c.source_start;
    return c;
}

// The triangle spans from the visible left edge to where the fade ends, capped at the visible
// right edge, between the title band and the bottom, and its line rises from bottom left to top
// right. The result is nullopt when there is no fade or when the fade ends at or left of the
// visible left edge.
std::optional<FadeShape> fade_in_shape(const core::Clip& clip, const ClipLayout& c,
                                       const TimeAxis& axis) {
    if (clip.fade_in_frames == 0)
        return std::nullopt;
    const float fx = axis.x(base::sat_add(clip.timeline_start, clip.fade_in_frames));
    if (!(c.vl < fx))
        return std::nullopt;
    const float end = std::min(fx, c.vr);
    FadeShape f;
    f.triangle[0] = {c.vl, c.title_bottom};
    f.triangle[1] = {end, c.title_bottom};
    f.triangle[2] = {c.vl, c.bottom};
    f.line_from = {c.vl, c.bottom};
    f.line_to = {end, c.title_bottom};
    return f;
}

// Mirror of fade_in_shape. The fade begins fade_out_frames before the clip end, saturating at 0,
// and its line falls from the title band to the bottom at the visible right edge.
std::optional<FadeShape> fade_out_shape(const core::Clip& clip, const ClipLayout& c,
                                        const TimeAxis& axis) {
    if (clip.fade_out_frames == 0)
        return std::nullopt;
    const float fx = axis.x(base::sat_sub(clip.end(), clip.fade_out_frames));
    if (!(c.vr > fx))
        return std::nullopt;
    const float begin = std::max(fx, c.vl);
    FadeShape f;
    f.triangle[0] = {begin, c.title_bottom};
    f.triangle[1] = {c.vr, c.title_bottom};
    f.triangle[2] = {c.vr, c.bottom};
    f.line_from = {begin, c.title_bottom};
    f.line_to = {c.vr, c.bottom};
    return f;
}

// A mark appears only when next begins strictly after prev begins and before prev ends. The span
// ends at the earlier of the two clip ends, is clipped to the lane, and must be at least 4 px
// wide.
std::optional<gui::Rect> overlap_mark(const core::Clip& prev, const core::Clip& next,
                                      gui::Rect lane, const TimeAxis& axis) {
    if (!(next.timeline_start < prev.end() && prev.timeline_start < next.timeline_start))
        return std::nullopt;
    const float ox0 = std::max(axis.x(next.timeline_start), lane.min.x);
    const float ox1 = std::min(axis.x(std::min(prev.end(), next.end())), lane.max.x);
    if (!(ox1 - ox0 >= 4.0f))
        return std::nullopt;
    return gui::Rect{{ox0, lane.min.y + 22.0f}, {ox1, lane.max.y - 4.0f}};
}

// There is no band for a missing or invalid selection, or for one tied to another track; a
// selection without a track_id shows on every lane. The raw edges stay unclipped, while the fill
// is clipped to the lane, and has_fill is false when none of the fill is inside the lane.
std::optional<SelectionBand> selection_band(const std::optional<core::Selection>& selection,
                                            std::uint64_t track_id, gui::Rect lane,
                                            const TimeAxis& axis) {
    if (!selection || !selection->valid())
        return std::nullopt;
    if (selection->track_id && *selection->track_id != track_id)
        return std::nullopt;
    SelectionBand band;
    band.left_edge = axis.x(selection->start);
    band.right_edge = axis.x(selection->end);
    const float l = std::max(band.left_edge, lane.min.x);
    const float r = std::min(band.right_edge, lane.max.x);
    band.fill = {{l, lane.min.y}, {r, lane.max.y}};
    band.has_fill = r > l;
    return band;
}

// Visible when x lies inside the lane, counting both edges.
std::optional<float> playhead_x(std::uint64_t frame, gui::Rect lane, const TimeAxis& axis) {
    const float x = axis.x(frame);
    if (x >= lane.min.x && x <= lane.max.x)
        return x;
    return std::nullopt;
}

// The box always spans at least 256 frames, so it has width from the first frame of a take; it is
// inset 4 px vertically and clipped to the lane.
std::optional<gui::Rect> live_recording_box(std::uint64_t start_frame, std::uint64_t frames_written,
                                            gui::Rect lane, const TimeAxis& axis) {
    const float x0 = axis.x(start_frame);
    const float x1 =
        axis.x(base::sat_add(start_frame, std::max<std::uint64_t>(frames_written, 256)));
    if (x1 < lane.min.x || x0 > lane.max.x)
        return std::nullopt;
    return gui::Rect{{std::max(x0, lane.min.x), lane.min.y + 4.0f},
                     {std::min(x1, lane.max.x), lane.max.y - 4.0f}};
}

// Resamples the first list in live.entries into one column per pixel of the box, between 1 and
// 1500 columns. Columns map evenly onto the frames the box shows, relative to start_frame. Each
// column combines buckets from floor(first / per) up to but not including ceil(end / per), at
// least one bucket, cut at those written so far, and columns past the written data stay default.
// E.g. with per 64, a column covering frames 100 to 228 combines buckets 1 to 3.
std::vector<core::PeakEntry> live_recording_columns(const core::LivePeaks& live,
                                                    std::uint64_t start_frame, gui::Rect box,
                                                    const TimeAxis& axis) {
    const double n = std::clamp(std::round(static_cast<double>(box.width())), 1.0, 1500.0);
    const std::uint64_t left = axis.frame_at(box.min.x);
    const std::uint64_t right = axis.frame_at(box.max.x);
    const double a = static_cast<double>(base::sat_sub(left, start_frame));
    // b stays at least one frame past a, so a zero-width range still gives each column a nonzero
    // span.
    const double b = std::max(static_cast<double>(base::sat_sub(right, start_frame)), a + 1.0);
    const auto count = static_cast<std::size_t>(n);
    std::vector<core::PeakEntry> columns(count);
    if (live.entries.empty())
        return columns;
    const std::vector<core::PeakEntry>& buckets = live.entries.front();
    const double per =
        static_cast<double>(live.frames_per_bucket > 0 ? live.frames_per_bucket : 64);
    const double written = static_cast<double>(buckets.size());
    for (std::size_t k = 0; k < count; ++k) {
        const double first = a + (b - a) * static_cast<double>(k) / n;
        const double end = a + (b - a) * static_cast<double>(k + 1) / n;
        const double e0 = std::floor(first / per);
        if (e0 >= written)
            continue;
        const double e1 = std::min(std::max(std::ceil(end / per), e0 + 1.0), written);
        const auto i0 = static_cast<std::size_t>(e0);
        const auto i1 = static_cast<std::size_t>(e1);
        columns[k] = core::combine_peak_entries(
            std::span<const core::PeakEntry>(buckets.data() + i0, i1 - i0));
    }
    return columns;
}

// A new scroll is returned only when the playhead's x lies left of x0 or within 40 px of the right
// edge. It places the playhead 15% of view_width from the left, never below 0 s. E.g. a playhead
// at 20 s, 100 px/s and view_width 800 give 20 − 120 / 100 = 18.8 s.
std::optional<double> follow_playhead(const TimelineView& view, std::uint64_t playhead_frame,
                                      std::uint32_t rate, float x0, float right) {
    const double p = static_cast<double>(playhead_frame) / layout_rate_of(rate);
    const double pps = view.pixels_per_second;
    const double x = static_cast<double>(x0) + pps * (p - view.scroll_seconds);
    if (x > static_cast<double>(right) - 40.0 || x < static_cast<double>(x0))
        return std::max(p - 0.15 * static_cast<double>(view.view_width) / pps, 0.0);
    return std::nullopt;
}

// Handles one gesture per call, in this priority: pinch zoom, Ctrl+wheel zoom, horizontal scroll,
// Shift+vertical wheel, then middle-button drag. Zooming hands zoom_about_point the pointer's
// offset into the lanes. Scrolling moves by delta / pps seconds and never goes below 0.
ZoomPanAction apply_zoom_pan(TimelineView& view, const ZoomPanInput& in, float pointer_x,
                             float x0) {
    const double pps = view.pixels_per_second;
    if (std::fabs(in.zoom_factor - 1.0f) > 0.001f) {
        zoom_about_point(view, pointer_x - x0, static_cast<double>(in.zoom_factor));
        return ZoomPanAction::PinchZoom;
    }
    const float dx = in.scroll_delta.x;
    const float dy = in.scroll_delta.y;
    if (std::fabs(dy) > 0.1f && in.ctrl) {
        // E.g. dy 50 gives 1 + 50 × 0.004 = 1.2; large wheel deltas are clamped to the range 0.7
        // to 1.4.
        const double factor = std::clamp(1.0 + static_cast<double>(dy) * 0.004, 0.7, 1.4);
        zoom_about_point(view, pointer_x - x0, factor);
        return ZoomPanAction::WheelZoom;
    }
    if (std::fabs(dx) > 0.1f) {
        view.scroll_seconds = std::max(view.scroll_seconds - static_cast<double>(dx) / pps, 0.0);
        return ZoomPanAction::ScrollX;
    }
    if (std::fabs(dy) > 0.1f && in.shift) {
        view.scroll_seconds = std::max(view.scroll_seconds - static_cast<double>(dy) / pps, 0.0);
        return ZoomPanAction::ShiftScroll;
    }
    if (std::fabs(in.pointer_dx) > 0.01f && in.middle_down) {
        view.scroll_seconds =
            std::max(view.scroll_seconds - static_cast<double>(in.pointer_dx) / pps, 0.0);
        return ZoomPanAction::MiddleDrag;
    }
    return ZoomPanAction::None;
}

// Snaps to a multiple of 1/32, e.g. 10.3 × 32 = 329.6 rounds to 330, giving 10.3125.
float round_to_32nd(float v) {
    return std::round(v * 32.0f) / 32.0f;
}

}  // namespace quillet::ui
