// The zoom of the timeline: how fitting the project or a range, stepping about
// the view's centre and zooming about the pointer change the view's two numbers,
// `scroll_seconds` (the time at the lanes' left edge) and `pixels_per_second`.
// Every operation keeps the zoom within kMinPixelsPerSecond..kMaxPixelsPerSecond
// (fitting the whole project within ..kMaxFitPixelsPerSecond) and the scroll
// position at or above 0.
#pragma once

#include <cstdint>

#include "quillet/core/project.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

inline constexpr double kMinPixelsPerSecond = 0.15;
inline constexpr double kMaxPixelsPerSecond = 24000.0;
inline constexpr double kMaxFitPixelsPerSecond = 4000.0;
// The fits use at least this width, so they make sense before the panel has
// measured itself.
inline constexpr float kMinFitWidth = 300.0f;

// Steps of the menu commands and of the zoom keys; the outward steps are the
// exact doubles of the quotients.
inline constexpr double kCommandZoomIn = 1.4;
inline constexpr double kCommandZoomOut = 0.7142857142857143;
inline constexpr double kKeyZoomIn = 1.35;
inline constexpr double kKeyZoomOut = 0.7407407407407407;

// The whole project (at least 2 s long) fills 85 % of the view, from 0.
void zoom_to_fit(TimelineView& view, const core::Project& project);
// Frames [start, end) (at least 0.05 s long) fill 84 % of the view, starting 8 %
// of the width from the left edge. A rate of 0 counts as 1.
void zoom_to_selection(TimelineView& view, std::uint64_t start, std::uint64_t end,
                       std::uint32_t rate);
// The time under the view's centre stays there unless the scroll stops at 0.
void zoom_about_centre(TimelineView& view, double factor);
// The time `offset` pixels right of the lanes' left edge stays under it unless
// the scroll stops at 0 (pinch and Ctrl+wheel).
void zoom_about_point(TimelineView& view, float offset, double factor);

}  // namespace quillet::ui
