#include <thread>

#include "quillet/au/au_registry.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/base/worker_pool.hpp"

namespace quillet::au {

void open_au_window(const std::shared_ptr<AuRegistry>& registry, settings::AuPluginSlot slot,
                    std::uint32_t sample_rate, std::string title) {
    if (auto instance = registry->get(slot.id); instance && instance->matches(slot)) {
        instance->open_window(title);
        return;
    }
    try {
        std::thread([registry, slot = std::move(slot), sample_rate, title = std::move(title)] {
            base::set_current_thread_name("quillet-au-open");
            // A second request for the same slot waits here for the first one's
            // creation, gets the same instance, and only raises its editor.
            if (auto instance = registry->get_or_create(slot, sample_rate)) {
                instance->open_window(title);
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread, no window: the request is dropped.
    }
}

void preload_au_instance_job(const std::shared_ptr<AuRegistry>& registry,
                             settings::AuPluginSlot slot, std::uint32_t sample_rate) {
    base::spawn_job([registry, slot = std::move(slot), sample_rate] {
        (void)registry->get_or_create(slot, sample_rate);
    });
}

}  // namespace quillet::au
