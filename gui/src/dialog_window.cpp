// Dialog windows: the toolkit's standard window frame, anchored at the centre of
// the screen, with the facade's layout inside.
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"

namespace quillet::gui {

bool Gui::dialog_window(const DialogWindow& window, FunctionRef<void(Ui&)> body) {
    ImGui::SetCurrentContext(impl_->context);
    const ImGuiStyle& style = ImGui::GetStyle();
    float size = 0.0f;
    ImFont* font = impl_->font_for(window.font, &size);
    const Rect screen = screen_rect();
    ImGui::SetNextWindowPos(to_im(screen.center()), ImGuiCond_Always, {0.5f, 0.5f});
    // The bodies bring their own scroll areas where they need them.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    float content_width = 0.0f;
    if (window.fixed_size) {
        ImGui::SetNextWindowSize(to_im(*window.fixed_size), ImGuiCond_Always);
        content_width = window.fixed_size->x - 2 * style.WindowPadding.x;
    } else {
        // The toolkit sizes a window to its content, not to its title: the title
        // and the close button set the least width.
        const float title = text_size(window.title, window.font).x + 2 * style.FramePadding.x +
                            size + 3 * style.ItemInnerSpacing.x;
        const float least = std::min(title, window.max_width);
        ImGui::SetNextWindowSizeConstraints({least, 0.0f}, {window.max_width, FLT_MAX});
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
        content_width = window.max_width - 2 * style.WindowPadding.x;
    }
    std::string name(window.title);
    name += "###";
    name += window.id;
    bool open = true;
    if (font != nullptr)
        ImGui::PushFont(font);
    const bool shown = ImGui::Begin(name.c_str(), &open, flags);
    // A window that sizes itself stays hidden in the frame it appears, while it
    // measures its content: one more frame shows it.
    if (ImGui::IsWindowAppearing())
        request_repaint();
    if (shown) {
        const Vec2 origin = from_im(ImGui::GetCursorScreenPos());
        Ui inner(*this, {origin, {origin.x + std::max(content_width, 1.0f), origin.y + 1.0e6f}},
                 Layout::top_down(), ImHashStr(window.id.data(), window.id.size(), root_id()));
        body(inner);
    }
    ImGui::End();
    if (font != nullptr)
        ImGui::PopFont();
    return open;
}

}  // namespace quillet::gui
