// A region of the window that lays out widgets in one direction, and the
// answers of the widgets it places.
//
// Layout follows one rule everywhere: an item is placed at the cursor, the cursor
// then moves past it by its size plus the item spacing. Rows run left to right
// or right to left and centre their items vertically; columns run top down.
// `add_space` moves the cursor without spacing. Ids are stable across frames:
// they hash a text (or number) into the id of the enclosing region.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/font.hpp"
#include "quillet/gui/function_ref.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/gui/painter.hpp"
#include "quillet/gui/style.hpp"

namespace quillet::gui {

class Gui;
using Id = std::uint32_t;

enum class Sense { Hover, Click, Drag, ClickAndDrag };

enum class Direction { LeftToRight, RightToLeft, TopDown };

struct Layout {
    Direction direction = Direction::TopDown;
    // Rows centre their items vertically in the row's height.
    bool centered = true;
    // A left-to-right row goes on in a new line under what it placed when the
    // next item would pass its right edge; items keep to the top of a line.
    bool wraps = false;

    static constexpr Layout left_to_right() { return {Direction::LeftToRight, true}; }
    static constexpr Layout left_to_right_wrapped() {
        return {Direction::LeftToRight, false, true};
    }
    static constexpr Layout right_to_left() { return {Direction::RightToLeft, true}; }
    static constexpr Layout top_down() { return {Direction::TopDown, false}; }
};

// What happened to one interaction area in this frame.
struct Response {
    Rect rect;
    Id id = 0;
    bool enabled = true;
    bool hovered = false;
    // The primary button went down on the area and is still down.
    bool held = false;
    // Pressed and released on the area without dragging (primary button).
    bool clicked = false;
    bool double_clicked = false;
    bool secondary_clicked = false;
    bool middle_clicked = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    // The widget changed the value it edits.
    bool changed = false;
    // A text field holds the keyboard focus.
    bool has_focus = false;
    // A text field gave up the keyboard focus in this frame.
    bool lost_focus = false;
    // Pointer movement since the previous frame while dragged.
    Vec2 drag_delta;
    // Pointer position while hovering, or while pressing or dragging the area.
    std::optional<Vec2> hover_pos;
    std::optional<Vec2> interact_pos;
    // Where the primary button went down, while the area is pressed or dragged
    // and in the frame of its release (click or drag stop). A quick drag may be
    // far from it by the frame the drag starts.
    std::optional<Vec2> press_origin;

    // Shows `text` in a tooltip while the area is hovered.
    const Response& on_hover_text(Gui& gui, std::string_view text) const;
    // Shows `cursor` while the area is hovered or dragged.
    const Response& on_hover_cursor(Gui& gui, CursorShape cursor) const;
};

// The look of a frame drawn behind a group of widgets.
struct FrameStyle {
    Color fill = Color::transparent();
    Color stroke = Color::transparent();
    float stroke_width = 0.0f;
    float rounding = 0.0f;
    Margin inner_margin;
    // Drawn behind the frame (a window floating over the interface).
    std::optional<Shadow> shadow;
    // The corners the fill rounds (a band at the top or bottom of a card).
    Corners corners = Corners::All;
};

// A button drawn by the facade. Unset colours take the widget visuals of the
// button's state from the style.
struct ButtonLook {
    FontId font = FontId::proportional(12.0f);
    std::optional<Color> text_color;
    std::optional<Color> fill;
    std::optional<Color> stroke;
    float stroke_width = -1.0f;
    float rounding = -1.0f;
    // Draws no fill or outline of its own in any state.
    bool frameless = false;
    // Drawn as selected (an open menu, a shown sheet).
    bool selected = false;
    std::optional<Vec2> padding;
    // Exact size; the text's size plus the padding when unset.
    std::optional<Vec2> size;
};

class Ui;

// What the keyboard asks of one entry of an open menu: to be drawn highlighted
// (the entry the keys walk to) and, for a submenu, to be open or shut; without
// a word from the keyboard the pointer alone decides.
struct MenuEntryKeys {
    bool highlighted = false;
    std::optional<bool> open;
};

// The entries of an open menu of a menu bar, drawn as the toolkit's menu items:
// a check mark, a key text at the right, a dimmed look when disabled, and
// submenus that open when pointed at.
class MenuUi {
  public:
    explicit MenuUi(Gui& gui) : gui_(&gui) {}
    // True when the item was picked (the menus then close).
    bool item(std::string_view title, std::string_view key_text, bool checked, bool enabled,
              MenuEntryKeys keys = {});
    void submenu(std::string_view title, bool enabled, FunctionRef<void(MenuUi&)> entries,
                 MenuEntryKeys keys = {});
    void separator();

  private:
    Gui* gui_;
    int next_id_ = 0;
};

// Which menu of a menu bar is open, kept between frames.
struct MenuBarState {
    // The open menu's index, -1 when none is.
    int open = -1;
    // The menu that was open when the primary button went down: releasing
    // over its own title leaves it closed.
    int open_at_press = -1;
};

// What the pointer did to a menu bar's titles this frame.
struct MenuBarPointer {
    // The title under the pointer, -1 when none.
    int hovered = -1;
    bool pressed = false;
    bool released = false;
    bool button_down = false;
    // The open menu is still shown (the toolkit closes it when an item is
    // picked or the user clicks elsewhere).
    bool open_menu_shown = false;
};

// A menu bar's rules: a click on a title opens its menu, a second click on it
// closes it, and while one menu is open, pointing at another title opens that
// one instead. Returns the menu to open this frame, -1 when none opens.
int step_menu_bar(MenuBarState& state, const MenuBarPointer& pointer);

// The look of a one-line text field.
struct TextFieldLook {
    std::optional<FontId> font;
    std::optional<Color> text_color;
    // No fill, outline, inner margin or rounding.
    bool frameless = false;
    // Shown faintly while the field is empty.
    std::string_view hint;
};

class Ui {
  public:
    Ui(Gui& gui, Rect max_rect, Layout layout, Id id);

    Gui& gui() const { return *gui_; }
    Id id() const { return id_; }
    Id make_id(std::string_view salt) const;
    Id make_id(std::uint64_t salt) const;
    // An id for a widget that has no name of its own: the n-th such widget of
    // this region, so it stays the same while the layout does.
    Id next_auto_id();

    Layout layout() const { return layout_; }
    Rect max_rect() const { return max_rect_; }
    // The part of the region the next items can still use.
    Rect available_rect() const;
    Vec2 available_size() const { return available_rect().size(); }
    // The rectangle the placed items cover (the region's top-left corner when empty).
    Rect min_rect() const { return used_; }
    Vec2 cursor() const { return cursor_; }
    // The rectangle of the item placed last (empty at the region's corner
    // before the first).
    Rect last_item() const { return last_item_; }

    Vec2 item_spacing() const { return spacing_; }
    void set_item_spacing(Vec2 spacing) { spacing_ = spacing; }
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled) { enabled_ = enabled_ && enabled; }

    Painter painter() const;

    // Places an item of `size` at the cursor and returns its rectangle.
    Rect allocate_rect(Vec2 size);
    Response allocate(Vec2 size, Sense sense, Id id);
    // An interaction area on any rectangle, taking no room. Areas registered
    // later in the frame lie on top of earlier ones.
    Response interact(Rect rect, Id id, Sense sense) const;
    void add_space(float amount);

    // Runs `add` in a child region and places the rectangle it used like an item.
    Rect child(Rect max_rect, Layout layout, FunctionRef<void(Ui&)> add,
               std::string_view salt = {});
    // A row across the available width, `height` high (the interaction height
    // when 0), items left to right.
    Rect horizontal(FunctionRef<void(Ui&)> add, float height = 0.0f);
    // A row over the rest of the available width, items from the right edge.
    Rect right_to_left(FunctionRef<void(Ui&)> add, float height = 0.0f);
    // Items left to right across the available width, in as many lines as
    // they need (`Layout::left_to_right_wrapped`).
    Rect horizontal_wrapped(FunctionRef<void(Ui&)> add);
    Rect vertical(FunctionRef<void(Ui&)> add);
    // Widgets inside a frame that hugs what they used; they keep this region's
    // direction, so a frame placed from the right edge stays there.
    Rect framed(const FrameStyle& style, FunctionRef<void(Ui&)> add);
    // A region `size` big whose content scrolls vertically; with
    // `wheel_scrolls` false the mouse wheel leaves it alone this frame.
    Rect scroll_area(std::string_view salt, Vec2 size, FunctionRef<void(Ui&)> add,
                     bool wheel_scrolls = true);

    // One line of text; hovering it shows nothing by itself.
    Response label(std::string_view text, FontId font, Color color);
    // Text wrapped at word boundaries to the available width.
    Response label_wrapped(std::string_view text, FontId font, Color color);
    // One line of text cut with "…" to `width`; hovering shows the whole text
    // when it was cut.
    Response label_truncated(std::string_view text, FontId font, Color color, Vec2 size);
    // Text broken into lines no wider than `width` (at spaces, and between the
    // characters of scripts written without spaces).
    Response label_wrapped(std::string_view text, FontId font, Color color, float width);
    Response button(std::string_view text, const ButtonLook& look, std::string_view salt = {});
    // A button that opens a pop-up menu above or below itself; `menu` draws the
    // menu's content while it is open.
    Response menu_button(std::string_view text, const ButtonLook& look, std::string_view salt,
                         FunctionRef<void(Ui&)> menu);
    // A choice that is highlighted when selected; true when clicked. In a
    // column (a menu, a list) it spans the region's width; in a row it is as
    // wide as its text. Unselected choices show their text in `weak_text`.
    bool selectable(std::string_view text, bool selected, FontId font);
    void separator();
    // Closes the pop-up menu this region is drawn in.
    void close_menu();
    // The next text field placed takes the keyboard focus.
    void focus_next();
    // Inside a scroll area: scrolls it as little as needed to show `rect`.
    void scroll_to(Rect rect);
    // A one-line text field `width` wide editing `text`.
    Response text_field(std::string_view salt, std::string& text, float width,
                        const TextFieldLook& look = {});
    // A check box with its label; a click flips `checked`.
    Response checkbox(std::string_view text, bool& checked, FontId font);
    // A spinner showing that work is running; it keeps the frames coming.
    Response spinner(float size);
    // A row of menu titles working as a menu bar (`step_menu_bar`); `entries`
    // draws the entries of the open menu, given its index. `open_request`
    // opens that menu in this frame, as a key asked (-1: none asked). Returns
    // the index of the menu open after this frame, -1 when none is.
    int menu_bar(std::string_view salt, std::span<const std::string_view> titles, FontId font,
                 FunctionRef<void(std::size_t, MenuUi&)> entries, int open_request = -1);

  private:
    Response widget_response(Rect rect, Id id, Sense sense) const;
    void absorb(Rect r);
    Gui* gui_;
    Rect max_rect_;
    Layout layout_;
    Id id_;
    Vec2 cursor_;
    Rect used_;
    Rect last_item_;
    bool any_item_ = false;
    Vec2 spacing_;
    bool enabled_ = true;
    Id auto_base_ = 0;
    std::uint32_t auto_count_ = 0;
};

}  // namespace quillet::gui
