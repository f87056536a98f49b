// The menu row across the very top of the window. Its empty space moves the
// window (a double-click maximises or restores it); the window buttons sit at
// its right end. The menus are added on its left by the menu row's own code.
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::Rect;
using gui::Vec2;

enum class WindowButton { Minimize, Maximize, Close };

void paint_window_button(const gui::Painter& p, Rect r, WindowButton kind, bool maximized,
                         Color color) {
    const Vec2 c = r.center();
    const float s = 5.0f;
    switch (kind) {
        case WindowButton::Minimize:
            p.line({c.x - s, c.y + 0.5f}, {c.x + s, c.y + 0.5f}, 1.0f, color);
            break;
        case WindowButton::Maximize:
            if (maximized) {
                // Two overlapping squares: restore.
                p.rect_stroke({{c.x - s, c.y - s + 2}, {c.x + s - 2, c.y + s}}, 0.0f, 1.0f, color);
                p.line({c.x - s + 2, c.y - s + 2}, {c.x - s + 2, c.y - s}, 1.0f, color);
                p.line({c.x - s + 2, c.y - s}, {c.x + s, c.y - s}, 1.0f, color);
                p.line({c.x + s, c.y - s}, {c.x + s, c.y + s - 2}, 1.0f, color);
                p.line({c.x + s, c.y + s - 2}, {c.x + s - 2, c.y + s - 2}, 1.0f, color);
            } else {
                p.rect_stroke({{c.x - s, c.y - s}, {c.x + s, c.y + s}}, 0.0f, 1.0f, color);
            }
            break;
        case WindowButton::Close:
            p.line({c.x - s, c.y - s}, {c.x + s, c.y + s}, 1.2f, color);
            p.line({c.x - s, c.y + s}, {c.x + s, c.y - s}, 1.2f, color);
            break;
    }
}

}  // namespace

void show_menu_row(App& app, gui::Gui& gui, const ThemePalette& palette, Language language) {
    // The quick setup is finished or cancelled by its own buttons and keys: a
    // menu command would open its dialog in the wizard's place, and the
    // wizard would never write its choices.
    const bool items_locked =
        app.pending_modal && std::holds_alternative<QuickSetupModal>(*app.pending_modal);
    gui::PanelFrame frame;
    frame.fill = palette.surface_alt;
    frame.stroke = Color::transparent();
    frame.stroke_width = 0.0f;
    gui.top_panel("menu_row", frame, kMenuRowHeight, [&](gui::Ui& ui) {
        const Rect row{ui.max_rect().min,
                       {ui.max_rect().max.x, ui.max_rect().min.y + kMenuRowHeight}};
        // Registered first, so every widget placed on the row lies on top of it.
        const auto strip = ui.interact(row, ui.make_id("menu_row_drag"), gui::Sense::ClickAndDrag);
        if (strip.double_clicked) {
            gui.request(gui::WindowRequest::ToggleMaximize);
        } else if (strip.drag_started) {
            gui.request(gui::WindowRequest::StartDrag);
        }
        ui.child(row, gui::Layout::left_to_right(), [&](gui::Ui& menus) {
            menus.set_item_spacing({0.0f, 0.0f});
            menus.add_space(4.0f);
            show_menu_bar_menus(gui, menus, language, items_locked);
        });
        ui.child(row, gui::Layout::right_to_left(), [&](gui::Ui& buttons) {
            buttons.set_item_spacing({0.0f, 0.0f});
            const bool maximized = gui.window_maximized();
            struct Item {
                WindowButton kind;
                std::string_view tooltip;
                const char* id;
            };
            const Item items[] = {
                {WindowButton::Close, texts::kClose(language), "window_close"},
                {WindowButton::Maximize,
                 maximized ? texts::kRestore(language) : texts::kMaximize(language),
                 "window_maximize"},
                {WindowButton::Minimize, texts::kMinimize(language), "window_minimize"},
            };
            for (const Item& item : items) {
                const auto r = buttons.allocate({kWindowButtonWidth, kMenuRowHeight},
                                                gui::Sense::Click, buttons.make_id(item.id));
                const bool close = item.kind == WindowButton::Close;
                const auto p = buttons.painter();
                if (r.hovered)
                    p.rect_filled(r.rect, 0.0f, close ? palette.red : palette.hover);
                paint_window_button(p, r.rect, item.kind, maximized,
                                    r.hovered && close ? Color::white() : palette.text_muted);
                r.on_hover_text(gui, item.tooltip);
                if (r.clicked) {
                    gui.request(item.kind == WindowButton::Close ? gui::WindowRequest::Close
                                : item.kind == WindowButton::Maximize
                                    ? gui::WindowRequest::ToggleMaximize
                                    : gui::WindowRequest::Minimize);
                }
            }
        });
    });
}

}  // namespace quillet::ui
