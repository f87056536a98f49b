// The footer's geometry, gestures and drawing.
//
// Index:
//   [SECTION] Geometry
//   [SECTION] Gestures
//   [SECTION] Drawing
#include "quillet/ui/timeline/scroll_footer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/time_text.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"
#include "quillet/ui/timeline/waveform_cache.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

// clamp(v, lo, hi) that holds when the bounds cross: lo wins.
template <class T>
T clamp_between(T v, T lo, T hi) {
    // min is applied before max, so lo wins when the bounds cross: v 5, lo 8, hi 3 gives 8.
    return std::max(std::min(v, hi), lo);
}

double rate_of(std::uint32_t rate) {
    // A rate of 0 is treated as 1, keeping divisions by the sample rate finite.
    return static_cast<double>(std::max<std::uint32_t>(rate, 1));
}

// The view centred on the bar position x (the bar's start at the least).
void jump(TimelineView& view, const ScrollbarGeometry& bar, float x) {
    // The click's fraction along the bar is scaled to the extent, then half a view is subtracted
    // and the result kept within the scroll range. With extent 100, visible 20 and a click at 30%,
    // the scroll becomes 20.
    const double at = clamp_between(static_cast<double>((x - bar.xs) / bar.length), 0.0, 1.0);
    view.scroll_seconds = clamp_between(bar.extent * at - bar.visible / 2, 0.0,
                                        std::max(bar.extent - bar.visible, 0.0));
}

}  // namespace

// [SECTION] Geometry --------------------------------------------------------------

float ScrollbarGeometry::x_of(double seconds) const {
    // Times past the extent are pinned to the bar's end. The extent is at least 1 after
    // scrollbar_geometry.
    return xs + length * static_cast<float>(std::min(seconds / extent, 1.0));
}

ScrollbarGeometry scrollbar_geometry(gui::Rect footer, float x0, const TimelineView& view,
                                     const core::Project& project) {
    return scrollbar_geometry(footer, x0, view, project.duration_secs());
}

ScrollbarGeometry scrollbar_geometry(gui::Rect footer, float x0, const TimelineView& view,
                                     double project_seconds) {
    ScrollbarGeometry g;
    // The track is inset 6 px horizontally and 3 px vertically, and its length is kept to at least
    // 24 px.
    g.xs = x0 + 6.0f;
    g.xe = footer.max.x - 6.0f;
    g.ty = footer.min.y + 3.0f;
    g.by = footer.max.y - 3.0f;
    g.length = std::max(g.xe - g.xs, 24.0f);
    g.lanes_width = std::max(static_cast<double>(footer.max.x - x0), 100.0);
    // Visible seconds are the lanes' width (at least 100 px) divided by the zoom, which is floored
    // at 0.15 px/s.
    g.visible = g.lanes_width / std::max(view.pixels_per_second, 0.15);
    // During a drag the extent stays at its value from the drag's start. Otherwise it depends on
    // scroll_seconds, which the drag itself changes, and the pixel-to-seconds mapping would shift
    // under the pointer.
    if (view.scrollbar_drag.is_active()) {
        g.extent = view.scrollbar_drag.extent_at_start;
    } else {
        const double v = g.visible;
        // The extent leaves headroom past the project and past the view. With a 60 s project, 20 s
        // visible and scroll 0, it is max(90, 25) = 90.
        g.extent = std::max(std::max(project_seconds, 10.0) * 1.25 + 15.0,
                            view.scroll_seconds + v + std::max(0.15 * v, 5.0));
    }
    g.extent = std::max(g.extent, 1.0);
    const double a = clamp_between(view.scroll_seconds / g.extent, 0.0, 1.0);
    const double b = clamp_between((view.scroll_seconds + g.visible) / g.extent, 0.0, 1.0);
    g.xa = g.xs + static_cast<float>(a) * g.length;
    g.xb = g.xs + static_cast<float>(b) * g.length;
    // The thumb is at least 28 px, or the whole track if that is shorter. A thinner thumb is
    // widened around its midpoint, kept inside the track.
    const float m = std::min(g.length, 28.0f);
    if (g.xb - g.xa < m) {
        // On a track narrower than the thumb, its start wins.
        const float c = clamp_between((g.xa + g.xb) / 2, g.xs + m / 2, g.xe - m / 2);
        g.xa = c - m / 2;
        g.xb = c + m / 2;
    }
    // The end zones that resize rather than move are 7 px on thumbs of 44 px or more, and 4.5 px
    // on smaller ones.
    g.end_zone = g.xb - g.xa >= 44.0f ? 7.0f : 4.5f;
    return g;
}

std::pair<float, float> overview_row(const ScrollbarGeometry& bar, std::size_t index,
                                     std::size_t count) {
    // Rows share the bar height less 5 px, split evenly over the tracks. With an 18 px bar and 4
    // tracks the pitch is 3.25 px.
    const float pitch = std::max(bar.by - bar.ty - 5.0f, 2.0f) /
                        static_cast<float>(std::max<std::size_t>(count, 1));
    const float h = std::clamp(pitch, 1.5f, 4.0f);
    const float y0 = bar.ty + 2.5f + pitch * static_cast<float>(index);
    // Each row is 1.5–4 px tall, and its bottom is kept 2 px above the bar's bottom.
    return {y0, std::min(y0 + h, bar.by - 2.0f)};
}

std::pair<float, float> overview_span(const ScrollbarGeometry& bar, std::uint64_t start,
                                      std::uint64_t end, std::uint32_t rate) {
    const double r = rate_of(rate);
    const float x1 = bar.x_of(static_cast<double>(start) / r);
    // Spans are at least 1.5 px wide, so very short clips stay visible.
    const float x2 = std::max(bar.x_of(static_cast<double>(end) / r), x1 + 1.5f);
    return {x1, x2};
}

OverviewRow::OverviewRow(float left, float right) {
    // Columns run from floor(left) to ceil(right). steps_ holds one extra entry as a difference
    // array, so an end at the last column has a slot. Left 10.3 and right 50.7 give 42 entries.
    first_ = static_cast<int>(std::floor(left));
    const int last = static_cast<int>(std::ceil(right));
    steps_.assign(static_cast<std::size_t>(std::max(last - first_, 0)) + 1, 0);
}

void OverviewRow::add(float x0, float x1) {
    // The columns c whose centre c + 0.5 lies in [x0, x1).
    const int n = static_cast<int>(steps_.size()) - 1;
    // x0 12.2 and x1 14.8 with first_ 10 give a = 2 and b = 5. That marks columns 12–14, whose
    // centres 12.5, 13.5 and 14.5 lie inside the span.
    const int a = std::clamp(static_cast<int>(std::ceil(x0 - 0.5f)) - first_, 0, n);
    const int b = std::clamp(static_cast<int>(std::ceil(x1 - 0.5f)) - first_, 0, n);
    if (a >= b)
        return;
    ++steps_[static_cast<std::size_t>(a)];
    --steps_[static_cast<std::size_t>(b)];
}

// A running sum turns the steps into the overlap depth per column. Adjacent columns with the same
// depth merge into one run. The last entry only absorbs decrements and is never visited.
std::vector<OverviewRun> OverviewRow::runs() const {
    std::vector<OverviewRun> runs;
    int depth = 0;
    for (std::size_t c = 0; c + 1 < steps_.size(); ++c) {
        depth += steps_[c];
        if (depth <= 0)
            continue;
        const float x = static_cast<float>(first_ + static_cast<int>(c));
        if (!runs.empty() && runs.back().depth == depth && runs.back().x1 == x) {
            runs.back().x1 = x + 1.0f;
        } else {
            runs.push_back({x, x + 1.0f, depth});
        }
    }
    return runs;
}

std::uint8_t stacked_alpha(std::uint8_t alpha, int depth) {
    // The opacity of depth layers, each of the given alpha, stacked. Alpha 110 at depth 2 gives 1
    // − 0.569² ≈ 0.677, which is 173. Depth 0 gives 0.
    const double through = std::pow(1.0 - static_cast<double>(alpha) / 255.0, depth);
    return static_cast<std::uint8_t>(std::lround(255.0 * (1.0 - through)));
}

std::string zoom_text(double pps) {
    // Zooms of 1000 px/s and above are shown in thousands. The text is always formatted in
    // English.
    if (pps >= 1000.0)
        return texts::kZoomKiloPixelsPerSecond.format(Language::English, pps / 1000.0);
    return texts::kZoomPixelsPerSecond.format(Language::English, pps);
}

// [SECTION] Gestures ---------------------------------------------------------------

std::optional<gui::CursorShape> run_scrollbar(TimelineView& view, const core::Project& project,
                                              const ScrollbarGeometry& bar,
                                              const ScrollbarInput& in) {
    ScrollbarDrag& drag = view.scrollbar_drag;
    std::optional<gui::CursorShape> cursor;
    // 1. The cursor.
    if (drag.is_active()) {
        cursor = drag.mode == ScrollbarDragMode::Thumb ? gui::CursorShape::Grabbing
                                                       : gui::CursorShape::ResizeHorizontal;
    } else if (in.hovered && in.pointer) {
        const float x = in.pointer->x;
        if (!bar.in_thumb_reach(x)) {
            cursor = gui::CursorShape::PointingHand;
        } else if (std::fabs(x - bar.xa) <= bar.end_zone || std::fabs(x - bar.xb) <= bar.end_zone) {
            cursor = gui::CursorShape::ResizeHorizontal;
        } else {
            cursor = gui::CursorShape::Grab;
        }
    }

    // 2. A double click fits the project.
    if (in.double_clicked) {
        zoom_to_fit(view, project);
        // A double click fits the project and cancels any drag in progress.
        drag.mode = ScrollbarDragMode::None;
        return cursor;
    }
    // 3. A drag grabs the thumb, one of its ends, or jumps there first.
    if (in.drag_started) {
        // The press origin is preferred, so the grab is decided where the button went down, not
        // where the pointer has since moved.
        const auto at = in.press_origin ? in.press_origin : in.pointer;
        if (!at)
            return cursor;
        const float px = at->x;
        ScrollbarDragMode mode = ScrollbarDragMode::Thumb;
        if (bar.in_thumb_reach(px)) {
            if (std::fabs(px - bar.xa) <= bar.end_zone) {
                mode = ScrollbarDragMode::LeftEnd;
            } else if (std::fabs(px - bar.xb) <= bar.end_zone) {
                mode = ScrollbarDragMode::RightEnd;
            }
        } else {
            // A press outside the thumb first centres the view there, then drags the thumb from
            // that new position.
            jump(view, bar, px);
        }
        // The snapshot holds scroll, visible length, extent, pointer x and mode. Every drag frame
        // is computed from it rather than from the previous frame.
        drag = ScrollbarDrag{view.scroll_seconds, bar.visible, bar.extent, px, mode};
        return cursor;
    }
    // 4. Each drag frame from the snapshot: the thumb scrolls; an end zooms
    //    with the other end of the view fixed in time.
    if (in.dragged && drag.is_active() && in.pointer) {
        // d is the pointer's travel since the press, in seconds. With extent 100, bar length 500
        // and a 50 px move, d is 10 s.
        const double d = drag.extent_at_start *
                         static_cast<double>(in.pointer->x - drag.pointer_at_start) / bar.length;
        // v_min and v_max are the visible lengths allowed by the zoom limits.
        const double v_min = bar.lanes_width / kMaxPixelsPerSecond;
        const double v_max = bar.lanes_width / kMinPixelsPerSecond;
        const double s0 = drag.scroll_at_start;
        const double v0 = drag.visible_at_start;
        switch (drag.mode) {
            case ScrollbarDragMode::Thumb:
                view.scroll_seconds =
                    clamp_between(s0 + d, 0.0, std::max(drag.extent_at_start - v0, 0.0));
                break;
            case ScrollbarDragMode::LeftEnd: {
                // The view's end time stays fixed. The start moves by d only as far as keeps the
                // visible length within [v_min, v_max], and the zoom follows from the new length.
                const double end = s0 + v0;
                view.scroll_seconds =
                    clamp_between(s0 + d, std::max(end - v_max, 0.0), std::max(end - v_min, 0.0));
                const double v = clamp_between(end - view.scroll_seconds, v_min, v_max);
                view.pixels_per_second =
                    clamp_between(bar.lanes_width / v, kMinPixelsPerSecond, kMaxPixelsPerSecond);
                break;
            }
            case ScrollbarDragMode::RightEnd: {
                // scroll_seconds is untouched, so the view's start stays fixed while the visible
                // length changes by d.
                const double v = clamp_between(v0 + d, v_min, v_max);
                view.pixels_per_second =
                    clamp_between(bar.lanes_width / v, kMinPixelsPerSecond, kMaxPixelsPerSecond);
                break;
            }
            case ScrollbarDragMode::None:
                break;
        }
        return cursor;
    }
    // 5.
    if (in.drag_stopped) {
        // Ending the drag resets the mode, which is what is_active appears to check elsewhere in
        // this file.
        drag.mode = ScrollbarDragMode::None;
        return cursor;
    }
    // 6. A click beside the thumb centres the view there.
    if (in.clicked && in.pointer && !bar.in_thumb_reach(in.pointer->x))
        jump(view, bar, in.pointer->x);
    return cursor;
}

// [SECTION] Drawing -----------------------------------------------------------------

void show_scroll_footer(gui::Ui& ui, const ThemePalette& palette, Language language,
                        core::Project& project, TimelineView& view, gui::Rect footer, float x0,
                        std::uint64_t playhead_frame) {
    gui::Gui& gui = ui.gui();
    // Every shape below is clipped to the footer. The bar's shapes are further clipped to the bar
    // area.
    const gui::Painter p = ui.painter().with_clip(footer);
    const float fy = footer.min.y;
    p.rect_filled(footer, 0.0f, palette.surface);
    p.line({footer.min.x, fy + 0.5f}, {footer.max.x, fy + 0.5f}, 1.0f, palette.border);
    p.line({x0 + 0.5f, fy}, {x0 + 0.5f, footer.max.y}, 1.0f, palette.border);

    // Under the track headers: the visible range and the zoom; a click fits.
    const gui::Rect info{footer.min, {x0, footer.max.y}};
    const gui::Response fit =
        ui.interact(info, ui.make_id("timeline_hscroll_footer"), gui::Sense::Click);
    fit.on_hover_cursor(gui, gui::CursorShape::PointingHand);
    fit.on_hover_text(gui, linux_key_text(texts::kFooterHover(language)));
    // A click on the info area fits the whole project, the same action as a double click on the
    // bar.
    if (fit.clicked)
        zoom_to_fit(view, project);
    // The same visible-seconds formula as scrollbar_geometry, so the range text matches the thumb.
    const double visible = std::max(static_cast<double>(footer.max.x - x0), 100.0) /
                           std::max(view.pixels_per_second, 0.15);
    const float cy = footer.center().y;
    p.with_clip(info).text(
        {footer.min.x + 10.0f, cy}, gui::kLeftCenter,
        texts::kFooterRange.format(language, format_ruler_time(view.scroll_seconds),
                                   format_ruler_time(view.scroll_seconds + visible)),
        gui::FontId::monospace(9.0f), palette.text_faint);
    p.text({x0 - 10.0f, cy}, gui::kRightCenter, zoom_text(view.pixels_per_second),
           gui::FontId::monospace(8.8f), palette.text_faint);

    // The scroll bar.
    const gui::Rect bar_area{{x0, fy}, footer.max};
    const gui::Response r =
        ui.interact(bar_area, ui.make_id("timeline_hscroll_bar"), gui::Sense::ClickAndDrag);
    ScrollbarInput in;
    in.hovered = r.hovered;
    in.clicked = r.clicked;
    in.double_clicked = r.double_clicked;
    in.drag_started = r.drag_started;
    in.dragged = r.dragged;
    in.drag_stopped = r.drag_stopped;
    // Without an interaction position, the global pointer is used, so hover cursors still update.
    in.pointer = r.interact_pos ? r.interact_pos : gui.input().pointer;
    in.press_origin = r.press_origin;
    // The project's length needs every clip: read once for the frame.
    const double project_seconds = project.duration_secs();
    // Gestures run against the geometry from before they act.
    if (auto cursor =
            run_scrollbar(view, project, scrollbar_geometry(footer, x0, view, project_seconds), in))
        gui.set_cursor(*cursor);

    // Drawn with the view the gestures left.
    const ScrollbarGeometry bar = scrollbar_geometry(footer, x0, view, project_seconds);
    // The bar is redrawn from geometry recomputed after the gestures, so a scroll or zoom shows in
    // the same frame.
    const gui::Painter bp = p.with_clip(bar_area);
    const gui::Rect track{{bar.xs, bar.ty}, {bar.xe, bar.by}};
    bp.rect_filled(track, 4.0f, palette.groove);
    bp.rect_stroke(track, 4.0f, 0.8f, palette.border);
    // Every clip of every track, on every frame. A bar under 3 px high or
    // wide has no room for its 1 px corners (the toolkit drops them): a thin
    // row is drawn as the column runs its bars add up to, and narrow bars of
    // a thicker row go into the same mesh, instead of a shape each.
    const std::size_t n = project.tracks.size();
    // One mesh collects the quads of every row and is drawn once after the loop.
    std::vector<gui::MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint8_t> alphas;
    for (std::size_t i = 0; i < n; ++i) {
        const core::Track& t = project.tracks[i];
        const auto [y0, y1] = overview_row(bar, i, n);
        const gui::Color rgb = track_colour(t.color, palette.is_dark);
        const gui::Color colour = rgb.tint(110);
        // Rows under 3 px tall are summed per pixel column. Overlapping clips then read as darker
        // runs instead of separate shapes.
        if (y1 - y0 < 3.0f) {
            // The row reaches 1.5 px past the track's end, so a minimum-width span at the very end
            // still fits.
            OverviewRow row(bar.xs, bar.xe + 1.5f);
            for (const core::Clip& c : t.clips) {
                const auto [a, b] =
                    overview_span(bar, c.timeline_start, c.end(), project.sample_rate);
                row.add(a, b);
            }
            for (const OverviewRun& r : row.runs()) {
                // alphas[d] caches stacked_alpha(110, d) and grows lazily up to the deepest run
                // seen.
                while (alphas.size() <= static_cast<std::size_t>(r.depth))
                    alphas.push_back(stacked_alpha(110, static_cast<int>(alphas.size())));
                mesh_quad(vertices, indices, {{r.x0, y0}, {r.x1, y1}},
                          rgb.tint(alphas[static_cast<std::size_t>(r.depth)]));
            }
            continue;
        }
        for (const core::Clip& c : t.clips) {
            const auto [a, b] = overview_span(bar, c.timeline_start, c.end(), project.sample_rate);
            // On thicker rows, clips under 3 px wide go into the mesh. Wider clips are rounded
            // rectangles.
            if (b - a < 3.0f) {
                mesh_quad(vertices, indices, {{a, y0}, {b, y1}}, colour);
            } else {
                bp.rect_filled({{a, y0}, {b, y1}}, 1.0f, colour);
            }
        }
    }
    bp.mesh(vertices, indices);
    // The selection shows only when it is valid, as a tinted band over the overview.
    if (project.selection && project.selection->valid()) {
        const auto [a, b] = overview_span(bar, project.selection->start, project.selection->end,
                                          project.sample_rate);
        bp.rect_filled({{a, bar.ty + 1.0f}, {b, bar.by - 1.0f}}, 0.0f,
                       palette.selection_tint.tint(75));
    }
    const bool dragging = view.scrollbar_drag.is_active();
    // Premultiplied greys for the thumb, brighter while dragging, in both dark and light themes.
    const gui::Color fill = palette.is_dark
                                ? (dragging ? gui::Color::from_premultiplied(43, 43, 43, 46)
                                            : gui::Color::from_premultiplied(28, 28, 28, 30))
                                : (dragging ? gui::Color::from_premultiplied(195, 195, 195, 195)
                                            : gui::Color::from_premultiplied(155, 155, 155, 155));
    const gui::Rect thumb{{bar.xa, bar.ty}, {bar.xb, bar.by}};
    bp.rect_filled(thumb, 4.0f, fill);
    bp.rect_stroke(thumb, 4.0f, dragging ? 1.3f : 1.0f,
                   dragging ? palette.accent : palette.border_strong);
    // The two grip lines sit 4 px inside the thumb's ends and appear only on thumbs of at least 24
    // px.
    if (bar.xb - bar.xa >= 24.0f) {
        const float mid = (bar.ty + bar.by) / 2;
        const gui::Color grip = dragging ? palette.accent : palette.text_faint;
        for (float x : {bar.xa + 4.0f, bar.xb - 4.0f})
            bp.line({x, mid - 3.0f}, {x, mid + 3.0f}, 1.2f, grip);
    }
    // The playhead is mapped through x_of, so a playhead past the extent is pinned to the bar's
    // end.
    const float xp = bar.x_of(static_cast<double>(playhead_frame) / rate_of(project.sample_rate));
    bp.line({xp, bar.ty + 1.0f}, {xp, bar.by - 1.0f}, 1.5f, palette.accent_bright);
}

}  // namespace quillet::ui
