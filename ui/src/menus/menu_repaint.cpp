/*
 * Gives the menu glue a callback that asks for a repaint through a copy of `handle`, or an empty
 * function when the handle is invalid.
 */
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/menus/native_menu.hpp"

namespace quillet::ui {

void set_menu_repaint_handle(gui::RepaintHandle handle) {
    native::set_menu_repaint_callback(
        handle.valid() ? std::function<void()>([handle] { handle.request_repaint(); })
                       : std::function<void()>());
}

}  // namespace quillet::ui
