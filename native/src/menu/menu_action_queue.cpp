// The queue of picked menu items and the callback that wakes the frame loop.
// Each has its own mutex and the two are never held together, so the callback
// may itself take the queue.
#include <deque>
#include <mutex>

#include "quillet/native/menu_bar.hpp"

namespace quillet::native {
namespace {

struct ActionQueue {
    std::mutex lock;
    std::deque<std::uint32_t> ids;
};

struct RepaintSlot {
    std::mutex lock;
    std::function<void()> callback;
};

ActionQueue& action_queue() {
    static ActionQueue q;
    return q;
}

RepaintSlot& repaint_slot() {
    static RepaintSlot r;
    return r;
}

}  // namespace

std::vector<std::uint32_t> take_menu_actions() {
    std::vector<std::uint32_t> out;
    auto& q = action_queue();
    std::lock_guard guard(q.lock);
    out.assign(q.ids.begin(), q.ids.end());
    q.ids.clear();
    return out;
}

void set_menu_repaint_callback(std::function<void()> callback) {
    auto& r = repaint_slot();
    std::lock_guard guard(r.lock);
    r.callback = std::move(callback);
}

}  // namespace quillet::native

extern "C" void quillet_on_macos_menu_action(uint32_t id) {
    if (id == 0)
        return;
    {
        auto& q = quillet::native::action_queue();
        std::lock_guard guard(q.lock);
        q.ids.push_back(id);
    }
    auto& r = quillet::native::repaint_slot();
    std::lock_guard guard(r.lock);
    if (r.callback)
        r.callback();
}
