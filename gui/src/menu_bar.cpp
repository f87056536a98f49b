// Menu bars: a row of titles drawn by the facade, whose menus are the toolkit's
// pop-ups filled with the toolkit's menu items.
//
// The toolkit closes every pop-up at the end of a frame in which the primary
// button went down outside them, so a menu opens on the release of a click,
// never on the press; switching menus by pointing at another title involves no
// click and happens at once.
#include <imgui.h>
#include <imgui_internal.h>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/ui.hpp"

namespace quillet::gui {

int step_menu_bar(MenuBarState& state, const MenuBarPointer& pointer) {
    if (state.open >= 0 && !pointer.open_menu_shown)
        state.open = -1;
    if (pointer.pressed)
        state.open_at_press = state.open;
    int to_open = -1;
    if (pointer.released && pointer.hovered >= 0) {
        if (pointer.hovered != state.open_at_press && pointer.hovered != state.open)
            to_open = pointer.hovered;
        state.open_at_press = -1;
    } else if (!pointer.button_down && state.open >= 0 && pointer.hovered >= 0 &&
               pointer.hovered != state.open) {
        to_open = pointer.hovered;
    }
    if (to_open >= 0)
        state.open = to_open;
    return to_open;
}

namespace {

ImGuiID menu_popup_id(Id bar, std::size_t index) {
    return ImHashData(&index, sizeof index, ImHashStr("menu_bar_popup", 0, bar));
}

}  // namespace

int Ui::menu_bar(std::string_view salt, std::span<const std::string_view> titles, FontId font,
                 FunctionRef<void(std::size_t, MenuUi&)> entries, int open_request) {
    const Id id = make_id(salt);
    MenuBarState& state = gui_->store<MenuBarState>(id);
    const Style& style = gui_->style();
    const ImGuiIO& io = ImGui::GetIO();
    const Vec2 pointer = from_im(io.MousePos);
    const float height = max_rect_.height();

    std::vector<Rect> rects;
    rects.reserve(titles.size());
    MenuBarPointer input;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const Vec2 text = gui_->text_size(titles[i], font);
        const Rect r = allocate_rect({text.x + 2 * style.button_padding.x, height});
        rects.push_back(r);
        // The titles take the pointer from whatever lies under them (the menu
        // row's drag strip): pressing on a title never moves the window.
        interact(r, ImHashData(&i, sizeof i, id), Sense::Click);
        if (r.contains(pointer) && enabled_)
            input.hovered = static_cast<int>(i);
    }
    input.pressed = io.MouseClicked[0];
    input.released = io.MouseReleased[0];
    input.button_down = io.MouseDown[0];
    input.open_menu_shown =
        state.open >= 0 &&
        ImGui::IsPopupOpen(menu_popup_id(id, static_cast<std::size_t>(state.open)),
                           ImGuiPopupFlags_None);
    int to_open = step_menu_bar(state, input);
    if (open_request >= 0 && open_request < static_cast<int>(titles.size()) &&
        !(open_request == state.open && input.open_menu_shown)) {
        to_open = open_request;
        state.open = open_request;
        state.open_at_press = -1;
    }
    if (state.open >= static_cast<int>(titles.size()))
        state.open = -1;
    if (to_open >= 0 && to_open < static_cast<int>(titles.size())) {
        // Opened from the bar's own level: any other open pop-up closes.
        ImGui::OpenPopupEx(menu_popup_id(id, static_cast<std::size_t>(to_open)),
                           ImGuiPopupFlags_None);
    }

    const Painter p = painter();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const bool open = state.open == static_cast<int>(i);
        const bool hovered = input.hovered == static_cast<int>(i) && !ImGui::IsAnyMouseDown();
        if (open) {
            p.rect_filled(rects[i], style.open.rounding, style.selection_fill);
        } else if (hovered && state.open < 0) {
            p.rect_filled(rects[i], style.hovered.rounding, style.hovered.weak_bg_fill);
        }
        p.text(rects[i].center(), kCenterCenter, titles[i], font,
               open ? style.hovered.fg_stroke : style.inactive.fg_stroke);
    }
    if (state.open < 0)
        return -1;

    const auto index = static_cast<std::size_t>(state.open);
    const Rect title = rects[index];
    ImGui::SetNextWindowPos({title.min.x, title.max.y}, ImGuiCond_Always, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        {style.menu_margin.left, style.menu_margin.top});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {style.item_spacing.x, 4.0f});
    float size = 0.0f;
    ImFont* f = gui_->impl().font_for(font, &size);
    const bool begun = ImGui::BeginPopupEx(
        menu_popup_id(id, index), ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    if (begun) {
        if (f != nullptr)
            ImGui::PushFont(f);
        MenuUi menu(*gui_);
        entries(index, menu);
        if (f != nullptr)
            ImGui::PopFont();
        ImGui::EndPopup();
    } else {
        state.open = -1;
    }
    ImGui::PopStyleVar(2);
    // A picked item closed the menu already.
    if (state.open >= 0 && !ImGui::IsPopupOpen(menu_popup_id(id, index), ImGuiPopupFlags_None))
        return -1;
    return state.open;
}

namespace {

// The keyboard's highlight lies under the entry: the entry draws on a channel
// of its own above it, and the highlight takes the entry's rectangle once it
// is known.
class KeyHighlight {
  public:
    explicit KeyHighlight(bool on) : list_(on ? ImGui::GetWindowDrawList() : nullptr) {
        if (list_ != nullptr) {
            list_->ChannelsSplit(2);
            list_->ChannelsSetCurrent(1);
        }
    }
    // The entry just drawn was highlighted.
    void fill(ImVec2 min, ImVec2 max) {
        if (list_ == nullptr)
            return;
        list_->ChannelsSetCurrent(0);
        list_->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_HeaderHovered));
    }
    ~KeyHighlight() {
        if (list_ != nullptr)
            list_->ChannelsMerge();
    }
    KeyHighlight(const KeyHighlight&) = delete;
    KeyHighlight& operator=(const KeyHighlight&) = delete;

  private:
    ImDrawList* list_;
};

}  // namespace

bool MenuUi::item(std::string_view title, std::string_view key_text, bool checked, bool enabled,
                  MenuEntryKeys keys) {
    // Ids by position: two items may carry the same title (devices).
    ImGui::PushID(next_id_++);
    gui_->impl().note_missing_glyphs(title, ImGui::GetFont());
    const std::string label(title);
    const std::string key(key_text);
    bool picked = false;
    {
        KeyHighlight highlight(keys.highlighted);
        picked =
            ImGui::MenuItem(label.c_str(), key.empty() ? nullptr : key.c_str(), checked, enabled);
        highlight.fill(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    }
    ImGui::PopID();
    return picked;
}

void MenuUi::submenu(std::string_view title, bool enabled, FunctionRef<void(MenuUi&)> entries,
                     MenuEntryKeys keys) {
    ImGui::PushID(next_id_++);
    const std::string label(title);
    if (keys.open) {
        // The id and the level the toolkit's own menu uses for this submenu.
        const ImGuiID id = ImGui::GetID(label.c_str());
        const bool open = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
        if (*keys.open && !open) {
            ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
        } else if (!*keys.open && open) {
            ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size, true);
        }
    }
    // Only a shut submenu shows the highlight: an open one is drawn selected.
    KeyHighlight highlight(keys.highlighted);
    if (ImGui::BeginMenu(label.c_str(), enabled)) {
        MenuUi inner(*gui_);
        entries(inner);
        ImGui::EndMenu();
    } else {
        highlight.fill(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    }
    ImGui::PopID();
}

void MenuUi::separator() {
    ImGui::Separator();
}

bool Gui::popup_open() const {
    ImGui::SetCurrentContext(impl_->context);
    return ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void Gui::close_popups() {
    ImGui::SetCurrentContext(impl_->context);
    if (popup_open())
        ImGui::ClosePopupToLevel(0, true);
}

}  // namespace quillet::gui
