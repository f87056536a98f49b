/*
 * Finds which marker label, if any, lies under a pointer on the ruler. Label widths are estimated
 * from code-point counts, and markers are tested from last to first, so a later marker wins where
 * labels overlap.
 */
#include "quillet/ui/timeline/marker_labels.hpp"

#include <algorithm>

#include "quillet/base/utf8.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"

namespace quillet::ui {

float marker_label_width(std::string_view name) {
    const float n = static_cast<float>(base::count_code_points(name));
    // 5.8 px per code point plus 10, clamped to 24–92 px. One character gives 15.8, raised to 24;
    // three give 27.4; fifteen give 97, cut to 92.
    return std::clamp(n * 5.8f + 10.0f, 24.0f, 92.0f);
}

std::optional<std::uint64_t> marker_at_ruler_point(std::span<const core::Marker> markers,
                                                   std::uint32_t rate, double scroll_seconds,
                                                   double pixels_per_second, float ruler_left,
                                                   float ruler_top, gui::Vec2 pointer) {
    if (pointer.y > ruler_top + 19.0f || markers.empty())
        return std::nullopt;
    // Only pointers between ruler_top − 0.5 and ruler_top + 18 can hit a label. An empty marker
    // list returns nothing.
    if (pointer.y < ruler_top - 0.5f || pointer.y > ruler_top + 18.0f)
        return std::nullopt;
    const TimeAxis axis{ruler_left, scroll_seconds, pixels_per_second, rate};
    for (std::size_t i = markers.size(); i-- > 0;) {
        const float x = axis.x(markers[i].frame);
        const float w = marker_label_width(markers[i].name);
        // The hit area is the label's span plus 2.5 px on each side.
        if (pointer.x >= x - 2.5f && pointer.x <= x + w + 2.5f)
            return markers[i].id;
    }
    return std::nullopt;
}

}  // namespace quillet::ui
