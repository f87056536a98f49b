// Dialog windows: the toolkit's standard window frame, anchored at the centre of
// the screen, with the facade's layout inside; and the scrim that can lie under
// them.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"

namespace quillet::gui {

namespace {

// The current window was sized for the content it drew in this frame: the
// toolkit sizes a self-sizing window for the content it measured at the end
// of the frame before, exactly as here.
bool sized_for_this_content() {
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 ideal{
        IM_FLOOR(ImMax(w->DC.CursorMaxPos.x, w->DC.IdealMaxPos.x) - w->DC.CursorStartPos.x),
        IM_FLOOR(ImMax(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y) - w->DC.CursorStartPos.y)};
    return ideal.x == w->ContentSizeIdeal.x && ideal.y == w->ContentSizeIdeal.y;
}

}  // namespace

bool Gui::dialog_window(const DialogWindow& window, FunctionRef<void(Ui&)> body) {
    ImGui::SetCurrentContext(impl_->context);
    float size = 0.0f;
    ImFont* font = impl_->font_for(window.font, &size);
    int style_vars = 0;
    int style_colors = 0;
    if (window.frame) {
        const FrameStyle& f = *window.frame;
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {f.inner_margin.left, f.inner_margin.top});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, f.rounding);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, f.stroke_width);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, f.fill.packed());
        ImGui::PushStyleColor(ImGuiCol_Border, f.stroke.packed());
        style_vars = 3;
        style_colors = 2;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const Rect screen = screen_rect();
    const Rect bounds = window.bounds.value_or(screen);
    const Vec2 centre{screen.center().x + window.offset.x, screen.center().y + window.offset.y};
    ImGui::SetNextWindowPos(to_im(centre), ImGuiCond_Always, {0.5f, 0.5f});
    // The bodies bring their own scroll areas where they need them.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (window.stays_below_later_windows)
        flags |= ImGuiWindowFlags_NoBringToFrontOnFocus;
    // A centred window fits the bounds while it is no taller than twice the
    // room between its centre and the nearer edge.
    const float tallest =
        std::max(2.0f * std::min(centre.y - bounds.min.y, bounds.max.y - centre.y) - 8.0f, 40.0f);
    float content_width = 0.0f;
    if (window.fixed_size) {
        ImGui::SetNextWindowSize(to_im(*window.fixed_size), ImGuiCond_Always);
        content_width = window.fixed_size->x - 2 * style.WindowPadding.x;
    } else if (window.width) {
        ImGui::SetNextWindowSizeConstraints({*window.width, 0.0f}, {*window.width, tallest});
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
        content_width = *window.width - 2 * style.WindowPadding.x;
    } else {
        // The toolkit sizes a window to its content, not to its title: the title
        // and the close button set the least width.
        const float title = text_size(window.title, window.font).x + 2 * style.FramePadding.x +
                            size + 3 * style.ItemInnerSpacing.x;
        const float least = std::min(title, window.max_width);
        ImGui::SetNextWindowSizeConstraints({least, 0.0f}, {window.max_width, tallest});
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
        content_width = window.max_width - 2 * style.WindowPadding.x;
    }
    std::string name(window.title);
    name += "###";
    name += window.id;
    bool open = true;
    if (font != nullptr)
        ImGui::PushFont(font);
    const bool shown = ImGui::Begin(name.c_str(), window.closable ? &open : nullptr, flags);
    if (ImGui::IsWindowAppearing()) {
        // A window that sizes itself stays hidden in the frame it appears, while
        // it measures its content: one more frame shows it.
        request_repaint();
        // One that is never raised by a click still comes up above what was
        // open before it.
        if (window.stays_below_later_windows)
            ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    }
    if (shown) {
        impl_->shadowed.push_back(
            {ImGui::GetCurrentWindow(),
             window.frame ? window.frame->rounding : impl_->style.window_rounding,
             window.frame && window.frame->shadow ? *window.frame->shadow
                                                  : impl_->style.window_shadow});
        const Vec2 origin = from_im(ImGui::GetCursorScreenPos());
        // A window of fixed size ends where its content region ends, so a body
        // can give the rest of it to a scroll area. Without bounds a body has
        // all the height it wants; within them, what is left of the tallest
        // window below the title bar.
        float room =
            window.bounds
                ? std::max(tallest - (origin.y - ImGui::GetWindowPos().y) - style.WindowPadding.y,
                           1.0f)
                : 1.0e6f;
        if (window.fixed_size) {
            room = std::max(
                ImGui::GetWindowPos().y + ImGui::GetWindowContentRegionMax().y - origin.y, 1.0f);
        }
        Ui inner(*this, {origin, {origin.x + std::max(content_width, 1.0f), origin.y + room}},
                 Layout::top_down(), ImHashStr(window.id.data(), window.id.size(), root_id()));
        body(inner);
        if (!window.fixed_size && !sized_for_this_content()) {
            // Sized for what the body drew before (another view, or the last
            // time the window was open): this frame is not shown, and the next
            // one, sized for this content, follows at once.
            layout_settled_ = false;
            request_repaint();
        }
    }
    ImGui::End();
    if (font != nullptr)
        ImGui::PopFont();
    ImGui::PopStyleColor(style_colors);
    ImGui::PopStyleVar(style_vars);
    return open;
}

void Gui::scrim(std::string_view id_text, Rect rect, Color fill) {
    ImGui::SetCurrentContext(impl_->context);
    ImGui::SetNextWindowPos(to_im(rect.min), ImGuiCond_Always);
    ImGui::SetNextWindowSize(to_im(rect.size()), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const std::string name(id_text);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    if (ImGui::IsWindowAppearing())
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::GetWindowDrawList()->AddRectFilled(to_im(rect.min), to_im(rect.max), fill.packed());
    // The whole area is one item that takes the pointer: presses on it go
    // nowhere else.
    const ImGuiID id = ImGui::GetID("scrim_area");
    const ImRect bb(to_im(rect.min), to_im(rect.max));
    ImGui::ItemSize(bb);
    if (ImGui::ItemAdd(bb, id)) {
        bool hovered = false;
        bool held = false;
        ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonMask_);
    }
    ImGui::End();
}

}  // namespace quillet::gui
