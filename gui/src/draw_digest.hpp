// A digest of what one frame draws: every vertex, index and draw command of
// the toolkit's draw data. Two frames with the same digest put the same pixels
// on the screen (with the same textures), so the second need not be rendered.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace quillet::gui {

std::uint64_t draw_digest(const ImDrawData& data);

}  // namespace quillet::gui
