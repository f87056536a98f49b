#include "quillet/ui/timeline/zoom.hpp"

#include <algorithm>
#include <cmath>

namespace quillet::ui {
namespace {

double clamp_zoom(double pixels_per_second, double max) {
    // A zoom that is not a number falls to the lower limit.
    if (!(pixels_per_second >= kMinPixelsPerSecond))
        return kMinPixelsPerSecond;
    return std::min(pixels_per_second, max);
}

// Never left of the project's start; not-a-number becomes 0 too.
double clamp_scroll(double seconds) {
    return seconds > 0.0 ? seconds : 0.0;
}

double fit_width(const TimelineView& view) {
    return static_cast<double>(std::max(view.view_width, kMinFitWidth));
}

}  // namespace

void zoom_to_fit(TimelineView& view, const core::Project& project) {
    const double duration = std::max(project.duration_secs(), 2.0);
    view.scroll_seconds = 0.0;
    view.pixels_per_second = clamp_zoom(fit_width(view) * 0.85 / duration, kMaxFitPixelsPerSecond);
}

void zoom_to_selection(TimelineView& view, std::uint64_t start, std::uint64_t end,
                       std::uint32_t rate) {
    const double r = static_cast<double>(std::max<std::uint32_t>(rate, 1));
    const double s = static_cast<double>(start) / r;
    const double e = static_cast<double>(end) / r;
    const double length = std::max(e - s, 0.05);
    const double w = fit_width(view);
    view.pixels_per_second = clamp_zoom(w * 0.84 / length, kMaxPixelsPerSecond);
    view.scroll_seconds = clamp_scroll(s - 0.08 * w / view.pixels_per_second);
}

void zoom_about_centre(TimelineView& view, double factor) {
    const double zoom = clamp_zoom(view.pixels_per_second * factor, kMaxPixelsPerSecond);
    // At a limit the view stays exactly where it is: going through the centre
    // time and back would move the scroll by a rounding error on every press.
    if (zoom == view.pixels_per_second)
        return;
    const double half = static_cast<double>(view.view_width * 0.5f);
    const double centre = view.scroll_seconds + half / view.pixels_per_second;
    view.pixels_per_second = zoom;
    view.scroll_seconds = clamp_scroll(centre - half / view.pixels_per_second);
}

void zoom_about_point(TimelineView& view, float offset, double factor) {
    const double d = static_cast<double>(offset);
    const double zoom = clamp_zoom(view.pixels_per_second * factor, kMaxPixelsPerSecond);
    if (zoom == view.pixels_per_second)
        return;
    view.scroll_seconds = clamp_scroll(view.scroll_seconds + d / view.pixels_per_second - d / zoom);
    view.pixels_per_second = zoom;
}

}  // namespace quillet::ui
