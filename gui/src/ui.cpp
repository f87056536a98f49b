/*
 * Lays out widgets by hand inside a Ui region and drives them through Dear ImGui. Each region
 * keeps a cursor that moves along its direction, plus used_, the rectangle its items have covered;
 * allocate_rect places an item at the cursor, advances it and grows used_. Widgets then register
 * their rectangle with ImGui in widget_response for hover, click and drag state, and paint through
 * painter(). Nested regions come from child, which hands the child's covered rectangle back so the
 * parent's cursor moves past it, and ids are hashed from the region's id.
 */
#include "quillet/gui/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cmath>
#include <numbers>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/text_layout.hpp"

namespace quillet::gui {
namespace {

void extend_content(Rect rect) {
    // Pop-up menus and scroll areas size themselves from what their content
    // covered; our items are placed by hand, so report each one.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorMaxPos = ImMax(window->DC.CursorMaxPos, to_im(rect.max));
}

}  // namespace

// Returns itself so hover effects can be chained; no tooltip appears while the area is being
// dragged.
const Response& Response::on_hover_text(Gui& gui, std::string_view text) const {
    if (hovered && !text.empty() && !dragged)
        gui.show_tooltip(text);
    return *this;
}

// The cursor also holds while dragged, so it keeps its shape when the pointer leaves the area
// mid-drag.
const Response& Response::on_hover_cursor(Gui& gui, CursorShape cursor) const {
    if (hovered || dragged)
        gui.set_cursor(cursor);
    return *this;
}

// A right-to-left region starts at its top-right corner, the others at the top-left; used_ starts
// as an empty rectangle at that starting point.
Ui::Ui(Gui& gui, Rect max_rect, Layout layout, Id id)
    : gui_(&gui), max_rect_(max_rect), layout_(layout), id_(id) {
    cursor_ = layout.direction == Direction::RightToLeft ? Vec2{max_rect.max.x, max_rect.min.y}
                                                         : max_rect.min;
    used_ = {cursor_, cursor_};
    last_item_ = used_;
    spacing_ = gui.style().item_spacing;
}

// The region's own id seeds the hash, so the same salt in two regions gives two ids.
Id Ui::make_id(std::string_view salt) const {
    return ImHashStr(salt.data(), salt.size(), id_);
}

Id Ui::make_id(std::uint64_t salt) const {
    return ImHashData(&salt, sizeof(salt), id_);
}

// Unnamed widgets are numbered in the order they ask: the high half of the salt comes from
// auto_base_, the low half from a counter that rises with each call, so an unnamed widget keeps
// its id only while the widgets before it are created in the same order. The seed is altered by a
// constant so these ids differ from make_id's.
Id Ui::next_auto_id() {
    const std::uint64_t salt = (static_cast<std::uint64_t>(auto_base_) << 32) | auto_count_++;
    return ImHashData(&salt, sizeof(salt), id_ ^ 0x9E3779B9u);
}

// The room left between the cursor and the far edge of max_rect_. The cursor is clamped to
// max_rect_, so a region that overran gives a zero-size rectangle rather than an inverted one:
// with max x from 0 to 100 and the cursor at 120, the result spans x 100 to 100.
Rect Ui::available_rect() const {
    switch (layout_.direction) {
        case Direction::LeftToRight:
            return {{std::min(cursor_.x, max_rect_.max.x),
                     layout_.wraps ? std::min(cursor_.y, max_rect_.max.y) : max_rect_.min.y},
                    max_rect_.max};
        case Direction::RightToLeft:
            return {max_rect_.min, {std::max(cursor_.x, max_rect_.min.x), max_rect_.max.y}};
        case Direction::TopDown:
            return {{max_rect_.min.x, std::min(cursor_.y, max_rect_.max.y)}, max_rect_.max};
    }
    // Reached only for a direction outside the enum.
    return max_rect_;
}

// Paints within the current ImGui window's clip rectangle; a disabled region paints at the style's
// disabled opacity.
Painter Ui::painter() const {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Painter p(*gui_, window->DrawList,
              {from_im(window->ClipRect.Min), from_im(window->ClipRect.Max)});
    return enabled_ ? p : p.with_opacity(gui_->style().disabled_opacity);
}

Rect Ui::allocate_rect(Vec2 size) {
    Rect r;
    switch (layout_.direction) {
        case Direction::LeftToRight: {
            // Example of the wrap: with max x from 0 to 200, the cursor at 150 and an item 80
            // wide, 230 passes 200, so the item goes to x 0, one item spacing below the lowest
            // item placed so far.
            if (layout_.wraps) {
                // A new line under everything placed, unless the item is the
                // first of its line (an item wider than the row stays whole).
                if (cursor_.x > max_rect_.min.x && cursor_.x + size.x > max_rect_.max.x)
                    cursor_ = {max_rect_.min.x, used_.max.y + spacing_.y};
                r = Rect::from_min_size(cursor_, size);
                cursor_.x = r.max.x + spacing_.x;
                break;
            }
            // Centered rows put the item mid-height: a 20 px item in a 30 px row starts 5 px down.
            const float y = layout_.centered ? max_rect_.min.y + (max_rect_.height() - size.y) / 2
                                             : max_rect_.min.y;
            r = Rect::from_min_size({cursor_.x, y}, size);
            cursor_.x = r.max.x + spacing_.x;
            break;
        }
        case Direction::RightToLeft: {
            const float y = layout_.centered ? max_rect_.min.y + (max_rect_.height() - size.y) / 2
                                             : max_rect_.min.y;
            // The cursor is the right edge here: the item ends at it and the cursor moves left
            // past it plus spacing.
            r = Rect::from_min_size({cursor_.x - size.x, y}, size);
            cursor_.x = r.min.x - spacing_.x;
            break;
        }
        case Direction::TopDown:
            // Top-down items start at the left edge and keep their asked width; only the cursor's
            // y advances.
            r = Rect::from_min_size({max_rect_.min.x, cursor_.y}, size);
            cursor_.y = r.max.y + spacing_.y;
            break;
    }
    // Each item grows used_, reports its extent to the ImGui window and becomes last_item_.
    absorb(r);
    extend_content(r);
    last_item_ = r;
    return r;
}

void Ui::add_space(float amount) {
    // Space widens what the region used along its direction only; across it,
    // the items alone count.
    switch (layout_.direction) {
        case Direction::LeftToRight:
            cursor_.x += amount;
            used_.max.x = std::max(used_.max.x, cursor_.x);
            break;
        case Direction::RightToLeft:
            cursor_.x -= amount;
            used_.min.x = std::min(used_.min.x, cursor_.x);
            break;
        case Direction::TopDown:
            cursor_.y += amount;
            used_.max.y = std::max(used_.max.y, cursor_.y);
            break;
    }
}

// Why the first item is special: in a centered row 30 px high, a 20 px item spans y 5 to 25; a
// plain union with the empty starting rectangle at y 0 would make the row's used extent 0 to 25.
void Ui::absorb(Rect r) {
    if (any_item_) {
        used_ = used_.union_with(r);
    } else {
        // The first item sets the extent across the direction; along it, the
        // space added before it still counts.
        Rect u = r;
        if (layout_.direction == Direction::TopDown) {
            u.min.y = std::min(u.min.y, used_.min.y);
            u.max.y = std::max(u.max.y, used_.max.y);
        } else {
            u.min.x = std::min(u.min.x, used_.min.x);
            u.max.x = std::max(u.max.x, used_.max.x);
        }
        used_ = u;
        any_item_ = true;
    }
}

// Places an item and returns its interaction in one step.
Response Ui::allocate(Vec2 size, Sense sense, Id id) {
    return interact(allocate_rect(size), id, sense);
}

// Interacts over a rectangle already placed; the cursor and used_ stay as they are.
Response Ui::interact(Rect rect, Id id, Sense sense) const {
    return widget_response(rect, id, sense);
}

Response Ui::widget_response(Rect rect, Id id, Sense sense) const {
    Response r;
    r.rect = rect;
    r.id = id;
    r.enabled = enabled_;
    const ImRect bb(to_im(rect.min), to_im(rect.max));
    // A pressed or dragged area stays active while it is registered, even when
    // it is scrolled out of view.
    if (id != 0)
        ImGui::KeepAliveID(id);
    // A rectangle ImGui rejects, such as one clipped away, gets a Response with only rect, id and
    // enabled set.
    if (!ImGui::ItemAdd(bb, id))
        return r;
    ImGuiContext& g = *GImGui;
    ImGuiIO& io = g.IO;
    // A disabled area answers nothing and lets go of a drag it held, so the gui's drag id does not
    // stay on it.
    if (!enabled_) {
        if (gui_->drag_id() == id)
            gui_->set_drag_id(0);
        return r;
    }
    bool hovered = false;
    bool held = false;
    bool pressed = false;
    // A hover-only area shows hovered only if it, or nothing, held the hover in the previous
    // frame, so it does not light up under a clickable item that had it.
    if (sense == Sense::Hover) {
        hovered = ImGui::ItemHoverable(bb, id) &&
                  (g.HoveredIdPreviousFrame == id || g.HoveredIdPreviousFrame == 0);
    } else {
        pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held,
                                        static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) |
                                            static_cast<int>(ImGuiButtonFlags_AllowItemOverlap));
        // Areas placed later in the frame win the pointer over this one.
        ImGui::SetItemAllowOverlap();
    }
    r.hovered = hovered;
    r.held = held;
    if (hovered)
        r.hover_pos = from_im(io.MousePos);
    if (hovered || held)
        r.interact_pos = from_im(io.MousePos);
    if (sense == Sense::Hover)
        return r;

    // True once the left button has strayed at least the drag threshold since it went down; the
    // distance is squared, so the threshold is squared too: with a threshold of 6, a press that
    // wandered 5 px (25 < 36) still counts as a click.
    const bool moved_far =
        io.MouseDragMaxDistanceSqr[0] >= io.MouseDragThreshold * io.MouseDragThreshold;
    const bool wants_drag = sense == Sense::Drag || sense == Sense::ClickAndDrag;
    const bool wants_click = sense == Sense::Click || sense == Sense::ClickAndDrag;
    if (wants_drag) {
        // The first far-moved frame sets drag_started and records this id in the gui; later frames
        // report dragged with the mouse's movement. On release, drag_stopped is reported once and
        // the recorded id cleared.
        if (held && moved_far) {
            if (gui_->drag_id() != id) {
                r.drag_started = true;
                gui_->set_drag_id(id);
            }
            r.dragged = true;
            r.drag_delta = from_im(io.MouseDelta);
        } else if (!held && gui_->drag_id() == id) {
            r.drag_stopped = true;
            gui_->set_drag_id(0);
        }
    }
    // press_origin is where the left button went down, given while held, on the click and on a
    // drag's last frame.
    if (held || r.drag_stopped || pressed)
        r.press_origin = from_im(io.MouseClickedPos[0]);
    if (wants_click) {
        // A press that became a drag is not a click.
        r.clicked = pressed && !moved_far;
        // The release that completes the second click, so a widget that resets
        // on a double-click is not overwritten by that release's own click.
        r.double_clicked = r.clicked && io.MouseClickedLastCount[0] == 2;
    }
    // Right and middle clicks count only when the button both went down inside the area and is
    // released over it this frame.
    if (hovered && bb.Contains(io.MouseClickedPos[1]) && io.MouseReleased[1]) {
        r.secondary_clicked = true;
    }
    if (hovered && bb.Contains(io.MouseClickedPos[2]) && io.MouseReleased[2]) {
        r.middle_clicked = true;
    }
    return r;
}

// Runs add in a nested region and hands its covered rectangle back to this one. With an empty salt
// the child shares this region's id, so its named widgets hash the same as same-named ones here;
// auto_base_ keeps its unnamed ones apart.
Rect Ui::child(Rect max_rect, Layout layout, FunctionRef<void(Ui&)> add, std::string_view salt) {
    Ui c(*gui_, max_rect, layout, salt.empty() ? id_ : make_id(salt));
    c.enabled_ = enabled_;
    // Unnamed widgets of the child are told apart from the parent's.
    c.auto_base_ = next_auto_id();
    add(c);
    const Rect used = c.min_rect();
    // The parent's cursor only moves forward past the child, never back over items already placed.
    switch (layout_.direction) {
        case Direction::LeftToRight:
            cursor_.x = std::max(cursor_.x, used.max.x + spacing_.x);
            break;
        case Direction::RightToLeft:
            cursor_.x = std::min(cursor_.x, used.min.x - spacing_.x);
            break;
        case Direction::TopDown:
            cursor_.y = std::max(cursor_.y, used.max.y + spacing_.y);
            break;
    }
    absorb(used);
    return used;
}

namespace {
// A top-down parent gives the row the top of its free space; a row inside a row is centered: free
// height 40 and row height 24 put the row 8 px down.
Rect row_rect(Rect avail, Layout parent, float height) {
    if (parent.direction == Direction::TopDown) {
        return {avail.min, {avail.max.x, avail.min.y + height}};
    }
    const float y = avail.min.y + (avail.height() - height) / 2;
    return {{avail.min.x, y}, {avail.max.x, y + height}};
}
}  // namespace

// A height of zero or less takes the style's interact_height.
Rect Ui::horizontal(FunctionRef<void(Ui&)> add, float height) {
    const float h = height > 0.0f ? height : gui_->style().interact_height;
    const Rect row = row_rect(available_rect(), layout_, h);
    return child(row, Layout::left_to_right(), [&](Ui& ui) {
        add(ui);
        // A row is at least as high as asked, even when its items are smaller.
        ui.used_ = ui.any_item_ ? ui.used_.union_with({row.min, {ui.used_.min.x, row.max.y}})
                                : Rect{row.min, {row.min.x, row.max.y}};
        // Setting any_item_ makes the parent absorb the row's full height even when add placed
        // nothing: an empty row still takes height, as a zero-width band at its left edge.
        ui.any_item_ = true;
    });
}

// The mirror of horizontal: items run from the row's right edge leftwards, and the covered
// rectangle is stretched to the row's height and its right edge, or is a zero-width band at the
// right edge when nothing was placed.
Rect Ui::right_to_left(FunctionRef<void(Ui&)> add, float height) {
    const float h = height > 0.0f ? height : gui_->style().interact_height;
    const Rect row = row_rect(available_rect(), layout_, h);
    return child(row, Layout::right_to_left(), [&](Ui& ui) {
        add(ui);
        ui.used_ = ui.any_item_
                       ? ui.used_.union_with({{ui.used_.max.x, row.min.y}, {row.max.x, row.max.y}})
                       : Rect{{row.max.x, row.min.y}, row.max};
        ui.any_item_ = true;
    });
}

// The region reaches at least 1e6 px down so wrapping never runs out of room; the height the
// parent receives is what the items covered.
Rect Ui::horizontal_wrapped(FunctionRef<void(Ui&)> add) {
    const Rect avail = available_rect();
    return child({avail.min, {avail.max.x, std::max(avail.max.y, avail.min.y + 1.0e6f)}},
                 Layout::left_to_right_wrapped(), add);
}

Rect Ui::vertical(FunctionRef<void(Ui&)> add) {
    return child(available_rect(), Layout::top_down(), add);
}

// The frame is drawn after its content, once the content's size is known, yet must lie under it:
// content goes to draw channel 1 and the frame to channel 0, and Merge draws channel 0 first.
Rect Ui::framed(const FrameStyle& style, FunctionRef<void(Ui&)> add) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    // The content is laid out inside the margin; its covered rectangle grown by the same margin is
    // the frame, and the child reports that frame so the parent moves past the margins too.
    const Rect inner_max = shrink_by(available_rect(), style.inner_margin);
    Rect frame_rect;
    child(inner_max, layout_, [&](Ui& inner) {
        add(inner);
        frame_rect = expand_by(inner.min_rect(), style.inner_margin);
        inner.used_ = frame_rect;
        inner.any_item_ = true;
    });
    splitter.SetCurrentChannel(list, 0);
    const Painter p = painter();
    // p was taken before the shadow's clip is pushed, so the fill and stroke stay clipped to the
    // region; the shadow uses a painter made after the push.
    if (style.shadow) {
        // A shadow falls outside the region's clip.
        ImGui::PushClipRect({-1e6f, -1e6f}, {1e6f, 1e6f}, false);
        painter().shadow(frame_rect, style.rounding, *style.shadow);
        ImGui::PopClipRect();
    }
    p.rect_filled(frame_rect, style.rounding, style.fill, style.corners);
    p.rect_stroke(frame_rect, style.rounding, style.stroke_width, style.stroke);
    splitter.Merge(list);
    return frame_rect;
}

// Takes size from this region, then opens an ImGui child window of that size at the same place,
// with no padding or background, so the window scrolls what add places. The inner region is 1e7 px
// high and its items report their extent through extend_content, which sets how far it scrolls.
// With wheel_scrolls false the mouse wheel does not scroll it.
Rect Ui::scroll_area(std::string_view salt, Vec2 size, FunctionRef<void(Ui&)> add,
                     bool wheel_scrolls) {
    const Rect area = allocate_rect(size);
    const Id id = make_id(salt);
    ImGui::SetCursorScreenPos(to_im(area.min));
    // Window padding is read when the child begins, so it is popped right after.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground;
    if (!wheel_scrolls)
        flags |= ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::BeginChild(id, to_im(size), false, flags);
    ImGui::PopStyleVar();
    const Vec2 origin = from_im(ImGui::GetCursorScreenPos());
    const float width = ImGui::GetContentRegionAvail().x;
    Ui inner(*gui_, {origin, {origin.x + width, origin.y + 1.0e7f}}, Layout::top_down(), id);
    inner.enabled_ = enabled_;
    add(inner);
    ImGui::EndChild();
    return area;
}

// Wraps with wrap_to_width and paints one line per row, each as high as "Ag": three lines of 18 px
// take 54 px. Empty text still yields one line. The Response carries only the rectangle, with no
// hover.
Response Ui::label_wrapped(std::string_view text, FontId font, Color color, float width) {
    const auto lines =
        wrap_to_width(text, width, [&](std::string_view s) { return gui_->text_size(s, font).x; });
    const float line_height = gui_->text_size("Ag", font).y;
    const Rect rect = allocate_rect({width, line_height * static_cast<float>(lines.size())});
    const Painter p = painter();
    for (std::size_t i = 0; i < lines.size(); ++i)
        p.text({rect.min.x, rect.min.y + line_height * static_cast<float>(i)}, kLeftTop, lines[i],
               font, color);
    Response r;
    r.rect = rect;
    return r;
}

// Hover is reported only for an enabled label that ImGui accepted; labels register with id 0, and
// the Response reports no clicks.
Response Ui::label(std::string_view text, FontId font, Color color) {
    const Vec2 size = gui_->text_size(text, font);
    const Rect rect = allocate_rect(size);
    painter().text(rect.min, kLeftTop, text, font, color);
    Response r;
    r.rect = rect;
    const ImRect bb(to_im(rect.min), to_im(rect.max));
    if (ImGui::ItemAdd(bb, 0) && enabled_)
        r.hovered = ImGui::ItemHoverable(bb, 0);
    return r;
}

// Wraps to the region's available width by the gui's own wrapped text measure and painting, not by
// wrap_to_width.
Response Ui::label_wrapped(std::string_view text, FontId font, Color color) {
    const float width = available_size().x;
    const Vec2 size = gui_->wrapped_text_size(text, font, width);
    const Rect rect = allocate_rect(size);
    painter().text_wrapped(rect.min, text, font, color, width);
    Response r;
    r.rect = rect;
    const ImRect bb(to_im(rect.min), to_im(rect.max));
    if (ImGui::ItemAdd(bb, 0) && enabled_)
        r.hovered = ImGui::ItemHoverable(bb, 0);
    return r;
}

// Cuts the text to the width with an ellipsis and centers it vertically. Byte lengths tell whether
// it was cut; then a hover shows the whole text as a tooltip.
Response Ui::label_truncated(std::string_view text, FontId font, Color color, Vec2 size) {
    const Rect rect = allocate_rect(size);
    const std::string shown = elide_to_width(*gui_, text, font, size.x);
    painter().with_clip(rect).text({rect.min.x, rect.center().y}, kLeftCenter, shown, font, color);
    Response r;
    r.rect = rect;
    const ImRect bb(to_im(rect.min), to_im(rect.max));
    if (ImGui::ItemAdd(bb, 0) && enabled_)
        r.hovered = ImGui::ItemHoverable(bb, 0);
    if (r.hovered && shown.size() != text.size())
        r.on_hover_text(*gui_, text);
    return r;
}

namespace {

Response draw_button(Ui& ui, Rect rect, Response r, std::string_view text, const ButtonLook& look) {
    const Style& style = ui.gui().style();
    // Looks are picked in order: disabled, held, selected, hovered, then idle, so a held button
    // shows pressed even when selected.
    const WidgetVisuals& v = !r.enabled      ? style.noninteractive
                             : r.held        ? style.active
                             : look.selected ? style.open
                             : r.hovered     ? style.hovered
                                             : style.inactive;
    const Painter p = ui.painter();
    // A negative rounding or stroke width in the look means the style's; a frameless button draws
    // no stroke and fills only when the look gives a fill.
    if (!look.frameless) {
        const float rounding = look.rounding >= 0.0f ? look.rounding : v.rounding;
        p.rect_filled(rect, rounding, look.fill.value_or(v.weak_bg_fill));
        const float sw = look.stroke_width >= 0.0f ? look.stroke_width : v.bg_stroke_width;
        p.rect_stroke(rect, rounding, sw, look.stroke.value_or(v.bg_stroke));
    } else if (look.fill) {
        const float rounding = look.rounding >= 0.0f ? look.rounding : v.rounding;
        p.rect_filled(rect, rounding, *look.fill);
    }
    p.text(rect.center(), kCenterCenter, text, look.font, look.text_color.value_or(v.fg_stroke));
    return r;
}

// An explicit size wins; otherwise the text plus padding on each side, no lower than
// interact_height: text 40 × 16 with padding 8 × 4 gives 56 wide and the larger of 24 and
// interact_height high.
Vec2 button_size(Ui& ui, std::string_view text, const ButtonLook& look) {
    if (look.size)
        return *look.size;
    const Style& style = ui.gui().style();
    const Vec2 pad = look.padding.value_or(style.button_padding);
    const Vec2 t = ui.gui().text_size(text, look.font);
    return {t.x + 2 * pad.x, std::max(t.y + 2 * pad.y, style.interact_height)};
}

}  // namespace

Response Ui::button(std::string_view text, const ButtonLook& look, std::string_view salt) {
    const Rect rect = allocate_rect(button_size(*this, text, look));
    // Without a salt the text is the id, so two buttons with the same text in one region need
    // salts to be told apart.
    const Response r = widget_response(rect, make_id(salt.empty() ? text : salt), Sense::Click);
    return draw_button(*this, rect, r, text, look);
}

Response Ui::menu_button(std::string_view text, const ButtonLook& look, std::string_view salt,
                         FunctionRef<void(Ui&)> menu) {
    const Rect rect = allocate_rect(button_size(*this, text, look));
    const Id id = make_id(salt);
    // The popup's id derives from the button's, so each menu button has its own popup.
    const Id popup_id = ImHashStr("menu", 0, id);
    const bool open = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);
    ButtonLook shown = look;
    // The button shows selected while its menu is open.
    shown.selected = look.selected || open;
    Response r = widget_response(rect, id, Sense::Click);
    draw_button(*this, rect, r, text, shown);
    // A click on the button while its menu is open lands outside the menu, which
    // closes it; the button is not hovered then, so it does not reopen it.
    if (r.clicked && !open)
        ImGui::OpenPopupEx(popup_id, ImGuiPopupFlags_None);
    // Menus open towards the larger free side of the window, and align with
    // the button's outer edge so they stay inside the window.
    const Rect screen = gui_->screen_rect();
    // Example: a button in the bottom-right quarter opens its menu with the menu's bottom-right
    // corner at the button's top-right, 2 px above it.
    const bool upwards = rect.center().y > screen.center().y;
    const bool leftwards = rect.center().x > screen.center().x;
    const ImVec2 anchor(leftwards ? rect.max.x : rect.min.x,
                        upwards ? rect.min.y - 2 : rect.max.y + 2);
    ImGui::SetNextWindowPos(anchor, ImGuiCond_Always,
                            ImVec2(leftwards ? 1.0f : 0.0f, upwards ? 1.0f : 0.0f));
    const Style& style = gui_->style();
    // Window padding is read when the popup begins, so it is popped straight after.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        {style.menu_margin.left, style.menu_margin.top});
    const bool begun = ImGui::BeginPopupEx(
        popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    if (begun) {
        const Vec2 origin = from_im(ImGui::GetCursorScreenPos());
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        Ui inner(*gui_, {origin, {origin.x + width, origin.y + 1.0e6f}}, Layout::top_down(),
                 popup_id);
        // Menu entries sit 2 px apart vertically.
        inner.set_item_spacing({style.item_spacing.x, 2.0f});
        menu(inner);
        // EndPopup follows only a popup that began.
        ImGui::EndPopup();
    }
    return r;
}

// Returns true on the frame it is clicked and closes the current popup then, so choosing from a
// menu closes the menu. The text is the id, so two entries with the same text in one region share
// it.
bool Ui::selectable(std::string_view text, bool selected, FontId font) {
    const Style& style = gui_->style();
    const Vec2 t = gui_->text_size(text, font);
    const float pad = 4.0f;
    // Rows are padded 4 px on each side and are no lower than interact_height.
    const float row_h = std::max(t.y + 2 * pad, style.interact_height);
    const Rect rect = allocate_rect({t.x + 2 * pad, row_h});
    // In a list (a menu, the device lists) an entry is the whole row; in a row
    // of choices each one is its own text alone, or the first choice would
    // cover the ones after it.
    const Rect band = layout_.direction == Direction::TopDown
                          ? Rect{rect.min, {std::max(rect.max.x, max_rect_.max.x), rect.max.y}}
                          : rect;
    const Response r = widget_response(band, make_id(text), Sense::Click);
    const Painter p = painter();
    // The hover fill is opaque: over the chosen item it would hide the choice
    // right after the click that made it.
    if (selected)
        p.rect_filled(band, 4.0f, style.selection_fill);
    else if (r.hovered)
        p.rect_filled(band, 4.0f, style.hovered.weak_bg_fill);
    p.text({rect.min.x + pad, rect.center().y}, kLeftCenter, text, font,
           selected ? style.hovered.fg_stroke : style.weak_text);
    if (r.clicked)
        close_menu();
    return r.clicked;
}

void Ui::separator() {
    // Takes the whole free width, 1 px high; the line runs to the region's right edge, half a
    // pixel down so it covers one pixel row.
    const Rect avail = available_rect();
    const Rect r = allocate_rect({avail.width(), 1.0f});
    painter().line({r.min.x, r.min.y + 0.5f}, {std::max(r.max.x, max_rect_.max.x), r.min.y + 0.5f},
                   1.0f, gui_->style().noninteractive.bg_stroke);
}

void Ui::close_menu() {
    ImGui::CloseCurrentPopup();
}

namespace {

// Runs while a field has the keyboard: what was typed this frame with
// stand-ins replaces the selection, as typing does.
int insert_typed_with_stand_ins(ImGuiInputTextCallbackData* data) {
    auto* impl = static_cast<Gui::Impl*>(data->UserData);
    std::string& typed = impl->typed_with_stand_ins;
    if (typed.empty())
        return 0;
    // Selection bounds are ordered, since a selection made backwards has its start after its end;
    // ImGui's DeleteChars moves the cursor back over what it removed, so the typed text goes in
    // where the selection was. Clearing it keeps the text from going in twice.
    if (data->HasSelection()) {
        const int from = std::min(data->SelectionStart, data->SelectionEnd);
        const int to = std::max(data->SelectionStart, data->SelectionEnd);
        data->DeleteChars(from, to - from);
    }
    data->InsertChars(data->CursorPos, typed.data(), typed.data() + typed.size());
    typed.clear();
    return 0;
}

}  // namespace

// A single-line field as high as the font size plus padding, edited by ImGui at this region's
// rectangle. Every push below is undone before returning, and the counters make the pops match the
// pushes.
Response Ui::text_field(std::string_view salt, std::string& text, float width,
                        const TextFieldLook& look) {
    const Style& style = gui_->style();
    float size = 0.0f;
    ImFont* font = gui_->impl().font_for(look.font.value_or(style.text.body), &size);
    const float pad_y = look.frameless ? 0.0f : style.button_padding.y;
    const float height = size + 2 * pad_y;
    const Rect rect = allocate_rect({width, height});
    const Id id = make_id(salt);
    ImGui::SetCursorScreenPos(to_im(rect.min));
    // Every field's ImGui label is "##field"; the pushed id makes each field's distinct.
    ImGui::PushID(static_cast<int>(id));
    // Example of the scale: a 16 px baked font asked at 24 px is scaled by 1.5; the scale goes
    // back to 1 afterwards.
    if (font != nullptr)
        ImGui::PushFont(font);
    // Text of another size than the baked one is scaled like the painter's.
    if (font != nullptr && font->FontSize > 0.0f)
        ImGui::SetWindowFontScale(size / font->FontSize);
    int pushed_vars = 0;
    int pushed_colors = 0;
    // A frameless field drops padding, rounding and border and makes all three frame backgrounds
    // transparent.
    if (look.frameless) {
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0.0f, 0.0f});
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        pushed_vars = 3;
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
        pushed_colors = 3;
    }
    if (look.text_color) {
        ImGui::PushStyleColor(ImGuiCol_Text, look.text_color->packed());
        ++pushed_colors;
    }
    ImGui::SetNextItemWidth(width);
    if (!enabled_)
        ImGui::BeginDisabled();
    Response r;
    r.rect = rect;
    r.id = id;
    r.enabled = enabled_;
    // The field edits the text with stand-ins for the characters the
    // toolkit cannot hold; the text keeps them as they were typed.
    Gui::Impl& impl = gui_->impl();
    impl.note_missing_glyphs(text, font);
    std::string shown = impl.stand_ins.to_toolkit(text);
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackAlways;
    r.changed =
        look.hint.empty()
            ? ImGui::InputText("##field", &shown, flags, &insert_typed_with_stand_ins, &impl)
            : ImGui::InputTextWithHint("##field", std::string(look.hint).c_str(), &shown, flags,
                                       &insert_typed_with_stand_ins, &impl);
    // Converted back only when ImGui reports a change, so untouched text keeps its bytes as they
    // were.
    if (r.changed)
        text = impl.stand_ins.from_toolkit(shown);
    r.hovered = ImGui::IsItemHovered();
    r.clicked = ImGui::IsItemClicked(0);
    r.has_focus = ImGui::IsItemActive();
    r.lost_focus = ImGui::IsItemDeactivated();
    if (!enabled_)
        ImGui::EndDisabled();
    ImGui::PopStyleColor(pushed_colors);
    ImGui::PopStyleVar(pushed_vars);
    if (font != nullptr && font->FontSize > 0.0f)
        ImGui::SetWindowFontScale(1.0f);
    if (font != nullptr)
        ImGui::PopFont();
    ImGui::PopID();
    // The pointer becomes a text cursor over the field.
    if (r.hovered)
        gui_->set_cursor(CursorShape::Text);
    return r;
}

// The box is a square of the font size plus vertical padding on each side, with 6 px before the
// label; ImGui draws both box and label at the allocated position, and the label text is also the
// id.
Response Ui::checkbox(std::string_view text, bool& checked, FontId font) {
    float size = 0.0f;
    ImFont* im_font = gui_->impl().font_for(font, &size);
    const Id id = make_id(text);
    const Vec2 box{size + 2 * gui_->style().button_padding.y,
                   size + 2 * gui_->style().button_padding.y};
    const Vec2 label = gui_->text_size(text, font);
    const Rect rect = allocate_rect({box.x + 6.0f + label.x, std::max(box.y, label.y)});
    ImGui::SetCursorScreenPos(to_im(rect.min));
    ImGui::PushID(static_cast<int>(id));
    if (im_font != nullptr)
        ImGui::PushFont(im_font);
    if (im_font != nullptr && im_font->FontSize > 0.0f)
        ImGui::SetWindowFontScale(size / im_font->FontSize);
    if (!enabled_)
        ImGui::BeginDisabled();
    Response r;
    r.rect = rect;
    r.id = id;
    r.enabled = enabled_;
    r.changed = ImGui::Checkbox(std::string(text).c_str(), &checked);
    // Changed and clicked are the same here: ImGui reports only the toggle.
    r.clicked = r.changed;
    r.hovered = ImGui::IsItemHovered();
    if (!enabled_)
        ImGui::EndDisabled();
    if (im_font != nullptr && im_font->FontSize > 0.0f)
        ImGui::SetWindowFontScale(1.0f);
    if (im_font != nullptr)
        ImGui::PopFont();
    ImGui::PopID();
    return r;
}

// The arc spans 1.4π radians and its start turns at 5 radians per second of gui time; the radius
// leaves 1.5 px inside the rectangle for the 2 px stroke. A repaint in 1/30 s keeps frames coming,
// about 30 a second, for as long as the spinner is drawn.
Response Ui::spinner(float size) {
    const Rect rect = allocate_rect({size, size});
    Response r;
    r.rect = rect;
    const float t = static_cast<float>(gui_->time());
    const float start = t * 5.0f;
    const float radius = size / 2 - 1.5f;
    painter().arc(rect.center(), radius, start, start + std::numbers::pi_v<float> * 1.4f, 2.0f,
                  gui_->style().inactive.fg_stroke);
    // The spinner turns only while frames come.
    gui_->request_repaint_after(1.0 / 30.0);
    return r;
}

}  // namespace quillet::gui
