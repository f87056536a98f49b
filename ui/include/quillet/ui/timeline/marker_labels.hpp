// The markers' labels in the time ruler: how wide a label box is, and which
// label lies under the pointer. The ruler draws the boxes with the same width.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quillet/core/marker.hpp"
#include "quillet/gui/geometry.hpp"

namespace quillet::ui {

// clamp(characters × 5.8 + 10, 24, 92): the label box starting at the
// marker's x, from ruler top + 2 to ruler top + 15.5.
float marker_label_width(std::string_view name);

// The id of the marker whose label box (widened by 2.5 px) lies under the
// pointer; the later marker in the list where labels overlap. Only in the
// label band: ruler top − 0.5 .. ruler top + 18.
std::optional<std::uint64_t> marker_at_ruler_point(std::span<const core::Marker> markers,
                                                   std::uint32_t rate, double scroll_seconds,
                                                   double pixels_per_second, float ruler_left,
                                                   float ruler_top, gui::Vec2 pointer);

}  // namespace quillet::ui
