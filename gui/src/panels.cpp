// Panels claim strips of the window in the order the frame draws them: each
// takes its side of the area the earlier ones left.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>

#include <string>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"

namespace quillet::gui {
namespace {

void draw_panel_frame(ImDrawList* list, Gui& gui, Rect rect, const PanelFrame& frame) {
    Painter p(gui, list, rect);
    p.rect_filled(rect, 0.0f, frame.fill);
    p.rect_stroke(rect, 0.0f, frame.stroke_width, frame.stroke);
}

// Lays out the panel's content into `inner`, draws the frame behind it, and
// returns how tall the content was.
float run_panel(Gui& gui, ImDrawList* list, Id id, Rect clip, Rect inner,
                FunctionRef<void(Ui&)> add, const std::function<Rect(float)>& frame_rect,
                const PanelFrame& frame) {
    ImDrawListSplitter splitter;
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    ImGui::PushClipRect(to_im(clip.min), to_im(clip.max), true);
    Ui ui(gui, inner, Layout::top_down(), id);
    add(ui);
    ImGui::PopClipRect();
    const float content = ui.min_rect().max.y - inner.min.y;
    splitter.SetCurrentChannel(list, 0);
    draw_panel_frame(list, gui, frame_rect(content), frame);
    splitter.Merge(list);
    return content;
}

}  // namespace

Rect Gui::remaining_rect() const {
    return impl_->remaining;
}

Rect Gui::top_panel(std::string_view id_text, const PanelFrame& frame, float min_height,
                    FunctionRef<void(Ui&)> add) {
    const Rect avail = impl_->remaining;
    const Id id = ImHashStr(id_text.data(), id_text.size(), impl_->root_id);
    const Margin m = frame.inner_margin;
    const Rect inner{{avail.min.x + m.left, avail.min.y + m.top},
                     {avail.max.x - m.right, avail.max.y}};
    Rect panel;
    run_panel(
        *this, impl_->root_list, id, avail, inner, add,
        [&](float content) {
            const float h = std::max(min_height, m.top + std::max(content, 0.0f) + m.bottom);
            panel = {avail.min, {avail.max.x, std::min(avail.min.y + h, avail.max.y)}};
            return panel;
        },
        frame);
    impl_->remaining.min.y = panel.max.y;
    return panel;
}

Rect Gui::bottom_panel(std::string_view id_text, const PanelFrame& frame, float min_height,
                       FunctionRef<void(Ui&)> add) {
    const Rect avail = impl_->remaining;
    const Id id = ImHashStr(id_text.data(), id_text.size(), impl_->root_id);
    const Margin m = frame.inner_margin;
    // The content's height is known only after it is laid out; the panel is
    // placed with last frame's height and asks for another frame when it changed.
    // The first guess is one row of widgets.
    const float guess = std::max(min_height, m.top + impl_->style.interact_height + m.bottom);
    float& height = store<float>(id, guess);
    const float h = std::min(std::max(height, min_height), avail.height());
    const Rect panel{{avail.min.x, avail.max.y - h}, avail.max};
    const Rect inner = shrink_by(panel, m);
    const float content = run_panel(
        *this, impl_->root_list, id, panel, {inner.min, {inner.max.x, avail.max.y}}, add,
        [&](float) { return panel; }, frame);
    const float wanted = std::max(min_height, m.top + std::max(content, 0.0f) + m.bottom);
    if (std::fabs(wanted - height) > 0.01f) {
        height = wanted;
        request_repaint();
    }
    impl_->remaining.max.y = panel.min.y;
    return panel;
}

Rect Gui::right_panel(std::string_view id_text, const PanelFrame& frame, float default_width,
                      float min_width, float max_width, FunctionRef<void(Ui&)> add) {
    const Rect avail = impl_->remaining;
    const Id id = ImHashStr(id_text.data(), id_text.size(), impl_->root_id);
    float& width = store<float>(id, default_width);
    width = std::clamp(width, min_width, std::max(min_width, max_width));
    const float w = std::min(width, avail.width());
    const Rect panel{{avail.max.x - w, avail.min.y}, avail.max};

    // The left edge is the resize handle.
    {
        Ui handle(*this, panel, Layout::top_down(), id);
        const Rect grip{{panel.min.x - 3.0f, panel.min.y}, {panel.min.x + 3.0f, panel.max.y}};
        const Response r = handle.interact(grip, ImHashStr("resize", 0, id), Sense::Drag);
        r.on_hover_cursor(*this, CursorShape::ResizeHorizontal);
        if (r.dragged)
            width = std::clamp(width - r.drag_delta.x, min_width, max_width);
    }
    const Rect inner = shrink_by(panel, frame.inner_margin);
    run_panel(
        *this, impl_->root_list, id, panel, inner, add, [&](float) { return panel; }, frame);
    impl_->remaining.max.x = panel.min.x;
    return panel;
}

Rect Gui::central_panel(std::string_view id_text, FunctionRef<void(Ui&)> add) {
    const Rect area = impl_->remaining;
    const Id id = ImHashStr(id_text.data(), id_text.size(), impl_->root_id);
    Painter(*this, impl_->root_list, area).rect_filled(area, 0.0f, impl_->style.panel_fill);
    ImGui::PushClipRect(to_im(area.min), to_im(area.max), true);
    Ui ui(*this, area, Layout::top_down(), id);
    add(ui);
    ImGui::PopClipRect();
    impl_->remaining = {area.max, area.max};
    return area;
}

Rect Gui::layer(std::string_view id_text, Rect rect, FunctionRef<void(Ui&)> add) {
    const std::string name = "###" + std::string(id_text);
    ImGui::SetNextWindowPos(to_im(rect.min), ImGuiCond_Always);
    ImGui::SetNextWindowSize(to_im(rect.size()), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // A window, so that the panels' own child windows (scroll areas) lie under
    // it too. Like a scrim it comes up above what is open and is not raised by
    // a click, so windows opened after it stay above it; pop-ups come above all.
    const bool shown =
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar(3);
    if (ImGui::IsWindowAppearing())
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (shown) {
        const Id id = ImHashStr(id_text.data(), id_text.size(), impl_->root_id);
        Ui ui(*this, rect, Layout::top_down(), id);
        add(ui);
    }
    ImGui::End();
    return rect;
}

Rect Gui::overlay(Rect rect, std::string_view id_text, Layout layout, FunctionRef<void(Ui&)> add) {
    const Id id = ImHashStr(id_text.data(), id_text.size(), impl_->root_id);
    ImGui::PushClipRect(to_im(rect.min), to_im(rect.max), true);
    Ui ui(*this, rect, layout, id);
    add(ui);
    ImGui::PopClipRect();
    return rect;
}

}  // namespace quillet::gui
