/*
 * Rebuilds the toolkit's style from the facade's Style. It starts from the toolkit's defaults and
 * picks the dark or light palette, then overwrites spacing, rounding, border sizes and most of the
 * colour table from the facade's fields. Several toolkit colours share one facade colour, so frame
 * backgrounds look alike in every state, and buttons and headers follow the inactive, hovered and
 * active fills.
 */
#include "imgui_style.hpp"

namespace quillet::gui {

void apply_imgui_style(const Style& s, ImGuiStyle& out) {
    // Resetting first keeps nothing from an earlier call, and the palette then fills every colour
    // slot not assigned below.
    out = ImGuiStyle();
    if (s.dark) {
        ImGui::StyleColorsDark(&out);
    } else {
        ImGui::StyleColorsLight(&out);
    }
    // Only the left and top margins are read, because the toolkit's padding is one value per axis,
    // applied to both sides.
    out.WindowPadding = {s.window_margin.left, s.window_margin.top};
    out.WindowRounding = s.window_rounding;
    out.WindowBorderSize = s.window_stroke_width;
    out.ChildRounding = 0.0f;
    out.PopupRounding = s.menu_rounding;
    out.PopupBorderSize = 1.0f;
    out.FramePadding = {s.button_padding.x, s.button_padding.y};
    out.FrameRounding = s.inactive.rounding;
    out.FrameBorderSize = s.inactive.bg_stroke_width;
    out.ItemSpacing = {s.item_spacing.x, s.item_spacing.y};
    out.ItemInnerSpacing = {4.0f, 4.0f};
    out.GrabRounding = s.inactive.rounding;
    out.ScrollbarRounding = 4.0f;
    out.ScrollbarSize = 10.0f;
    out.DisabledAlpha = s.disabled_opacity;
    out.AntiAliasedLines = true;
    out.AntiAliasedFill = true;

    ImVec4* c = out.Colors;
    c[ImGuiCol_Text] = to_im_color(s.inactive.fg_stroke);
    // An alpha of 128 out of 255 shows disabled text at about half opacity.
    c[ImGuiCol_TextDisabled] = to_im_color(s.noninteractive.fg_stroke.with_alpha(128));
    c[ImGuiCol_WindowBg] = to_im_color(s.window_fill);
    // Child windows (scroll areas) get no fill of their own, so what lies under them shows
    // through.
    c[ImGuiCol_ChildBg] = to_im_color(Color::transparent());
    c[ImGuiCol_PopupBg] = to_im_color(s.window_fill);
    c[ImGuiCol_Border] = to_im_color(s.window_stroke);
    c[ImGuiCol_BorderShadow] = to_im_color(Color::transparent());
    c[ImGuiCol_FrameBg] = to_im_color(s.extreme_bg);
    c[ImGuiCol_FrameBgHovered] = to_im_color(s.extreme_bg);
    c[ImGuiCol_FrameBgActive] = to_im_color(s.extreme_bg);
    c[ImGuiCol_ScrollbarBg] = to_im_color(Color::transparent());
    c[ImGuiCol_ScrollbarGrab] = to_im_color(s.inactive.bg_stroke);
    c[ImGuiCol_ScrollbarGrabHovered] = to_im_color(s.hovered.bg_stroke);
    c[ImGuiCol_ScrollbarGrabActive] = to_im_color(s.active.bg_stroke);
    c[ImGuiCol_Button] = to_im_color(s.inactive.bg_fill);
    c[ImGuiCol_ButtonHovered] = to_im_color(s.hovered.bg_fill);
    c[ImGuiCol_ButtonActive] = to_im_color(s.active.bg_fill);
    c[ImGuiCol_Header] = to_im_color(s.selection_fill);
    c[ImGuiCol_HeaderHovered] = to_im_color(s.hovered.bg_fill);
    c[ImGuiCol_HeaderActive] = to_im_color(s.active.bg_fill);
    c[ImGuiCol_Separator] = to_im_color(s.noninteractive.bg_stroke);
    c[ImGuiCol_TextSelectedBg] = to_im_color(s.selection_fill);
    c[ImGuiCol_CheckMark] = to_im_color(s.selection_stroke);
    c[ImGuiCol_SliderGrab] = to_im_color(s.selection_stroke);
    c[ImGuiCol_SliderGrabActive] = to_im_color(s.selection_stroke);
    c[ImGuiCol_NavHighlight] = to_im_color(s.selection_stroke);
}

}  // namespace quillet::gui
