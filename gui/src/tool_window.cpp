// Tool windows: the toolkit's own window with its title bar, collapse arrow,
// close button and resize edges, placed in the middle of the screen when it
// appears and then left where the user puts it.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"

namespace quillet::gui {

bool Gui::tool_window(const ToolWindow& window, FunctionRef<void(Ui&)> body) {
    ImGui::SetCurrentContext(impl_->context);
    float size = 0.0f;
    ImFont* font = impl_->font_for(window.font, &size);
    const Rect screen = screen_rect();
    ImGui::SetNextWindowPos(to_im(screen.center()), ImGuiCond_Appearing, {0.5f, 0.5f});
    ImGui::SetNextWindowSize(to_im(window.initial_size), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(to_im(window.min_size),
                                        {std::max(window.min_size.x, screen.width()),
                                         std::max(window.min_size.y, screen.height())});
    if (window.raise) {
        ImGui::SetNextWindowCollapsed(false, ImGuiCond_Always);
        ImGui::SetNextWindowFocus();
    }
    // The toolkit hides a title's text after "##": a title from outside (a
    // track's name) shows whole, "# #" for each "##".
    std::string name;
    for (char c : window.title) {
        if (c == '#' && !name.empty() && name.back() == '#')
            name += ' ';
        name += c;
    }
    name += "###";
    name += window.id;
    bool open = true;
    if (font != nullptr)
        ImGui::PushFont(font);
    impl_->note_missing_glyphs(window.title, ImGui::GetFont());
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
    const bool shown = ImGui::Begin(name.c_str(), &open, flags);
    if (ImGui::IsWindowAppearing() || window.raise)
        request_repaint();
    if (window.placed != nullptr) {
        // The close button as the toolkit lays out a title bar.
        const ImGuiWindow* w = ImGui::GetCurrentWindow();
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImRect bar = w->TitleBarRect();
        const float side = ImGui::GetFontSize();
        const Vec2 close_min{bar.Max.x - style.FramePadding.x - side, bar.Min.y};
        window.placed->frame = {from_im(w->Pos), from_im(w->Pos) + from_im(w->Size)};
        window.placed->close_button = Rect::from_min_size(
            close_min, {side + 2 * style.FramePadding.x, side + 2 * style.FramePadding.y});
    }
    impl_->shadowed.push_back(
        {ImGui::GetCurrentWindow(), impl_->style.window_rounding, impl_->style.window_shadow});
    if (shown) {
        const Vec2 origin = from_im(ImGui::GetCursorScreenPos());
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        Ui inner(*this, {origin, {origin.x + width, origin.y + 1.0e6f}}, Layout::top_down(),
                 ImHashStr(window.id.data(), window.id.size(), root_id()));
        body(inner);
    }
    ImGui::End();
    if (font != nullptr)
        ImGui::PopFont();
    return open;
}

}  // namespace quillet::gui
