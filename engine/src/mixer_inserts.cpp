// Plug-in inserts in the live mix. Only instances that already exist are used:
// creating them, applying saved states, switching rates, resetting and
// destroying them happen on the registry's own threads, so a slow plug-in never
// holds up a pass. The lookup never waits either: while another thread holds
// the registry's map, a chain keeps the instances it ran in the previous block.
// A slot without a live instance passes its audio through and adds no latency.
// A plug-in whose output turns non-finite is muted by the host and reported to
// the interface through EngineShared, never from here.
#include "mixer_state.hpp"
#include "quillet/au/au_registry.hpp"

namespace quillet::engine {

void MixerState::refresh_inserts(const std::vector<settings::AuPluginSlot>& slots,
                                 LiveInserts& inserts, std::uint32_t rate) {
    if (!au_registry_) {
        inserts.instances.clear();
        inserts.latency = 0;
        return;
    }
    insert_scratch_.clear();
    bool complete = true;
    for (const settings::AuPluginSlot& slot : slots) {
        if (!slot.enabled)
            continue;
        std::shared_ptr<au::AuInstance> instance;
        if (!au_registry_->try_get_live(slot, instance)) {
            complete = false;
            break;
        }
        if (instance)
            insert_scratch_.push_back(std::move(instance));
    }
    if (complete) {
        inserts.instances.swap(insert_scratch_);
        // The previous block's references go; the registry holds the last one
        // of any instance, so no plug-in is destroyed here.
        insert_scratch_.clear();
    }
    std::uint64_t latency = 0;
    for (const auto& instance : inserts.instances)
        latency += instance->latency_frames(rate);
    inserts.latency = latency;
}

void MixerState::run_inserts(const LiveInserts& inserts, std::span<float> left,
                             std::span<float> right, std::uint32_t rate) const noexcept {
    for (const auto& instance : inserts.instances) {
        (void)instance->process(left, right, rate);
        // The host has already muted the block; the interface says which
        // plug-in, once for each run of such blocks.
        if (instance->take_output_fault_report() && shared_)
            shared_->plugin_output_fault_slot.store(instance->slot_id(), std::memory_order_release);
    }
}

void MixerState::reset_live_inserts() noexcept {
    // Every live instance, used by this snapshot or not; done by the registry's
    // housekeeper, which the mixer never waits for.
    if (au_registry_)
        au_registry_->request_reset();
}

}  // namespace quillet::engine
