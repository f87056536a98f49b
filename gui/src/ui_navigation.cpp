// Moving the keyboard focus and the view of a scroll area from the program.
#include <imgui.h>
#include <imgui_internal.h>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"

namespace quillet::gui {

void Ui::focus_next() {
    ImGui::SetKeyboardFocusHere();
}

void Ui::scroll_to(Rect rect) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::ScrollToRect(window, ImRect(to_im(rect.min), to_im(rect.max)),
                        ImGuiScrollFlags_KeepVisibleEdgeY);
}

}  // namespace quillet::gui
