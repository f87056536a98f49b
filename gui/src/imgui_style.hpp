#pragma once

#include <imgui.h>

#include "quillet/gui/style.hpp"

namespace quillet::gui {

// Sets the toolkit's own widgets (text fields, pop-ups, tooltips, scroll bars)
// to the facade's style.
void apply_imgui_style(const Style& style, ImGuiStyle& out);

inline ImVec4 to_im_color(Color c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace quillet::gui
