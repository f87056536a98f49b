/*
 * Gathers native menu command ids from any thread into one shared list under a mutex; each push
 * asks the GUI to repaint, and the frame takes and empties the whole list at once.
 */
#include <mutex>

#include "quillet/ui/native_menu.hpp"

namespace quillet::ui {
namespace {

struct MenuQueue {
    std::mutex lock;
    std::vector<std::uint32_t> ids;
    gui::RepaintHandle repaint;
};

MenuQueue& queue() {
    static MenuQueue q;
    return q;
}

}  // namespace

void push_menu_action(std::uint32_t id) {
    if (id == 0)
        return;
    gui::RepaintHandle repaint;
    {
        std::lock_guard guard(queue().lock);
        queue().ids.push_back(id);
        repaint = queue().repaint;
    }
    // Requested after the lock is released, on the copy of the handle made under it.
    repaint.request_repaint();
}

std::vector<std::uint32_t> take_menu_actions() {
    std::vector<std::uint32_t> out;
    std::lock_guard guard(queue().lock);
    out.swap(queue().ids);
    return out;
}

void set_menu_repaint_handle(gui::RepaintHandle handle) {
    std::lock_guard guard(queue().lock);
    queue().repaint = std::move(handle);
}

}  // namespace quillet::ui
