// Plug-in inserts on the mixer thread. Only instances that already exist are
// used (a brief read lock of the registry to look one up); creating them,
// applying saved states, switching rates, resetting and destroying them happen
// on the registry's own threads, so a slow plug-in never holds up a pass. A
// slot without a live instance passes its audio through and adds no latency.
#include "mixer_state.hpp"
#include "quillet/au/au_registry.hpp"

namespace quillet::engine {

std::uint64_t MixerState::collect_inserts(const std::vector<settings::AuPluginSlot>& slots,
                                          std::uint32_t rate) {
    if (!au_registry_)
        return 0;
    std::uint64_t latency = 0;
    for (const settings::AuPluginSlot& slot : slots) {
        if (!slot.enabled)
            continue;
        std::shared_ptr<au::AuInstance> instance = au_registry_->get_live(slot);
        if (!instance)
            continue;
        latency += instance->latency_frames(rate);
        inserts_.push_back(std::move(instance));
    }
    return latency;
}

void MixerState::run_inserts(std::size_t first, std::size_t count, std::span<float> left,
                             std::span<float> right, std::uint32_t rate) noexcept {
    for (std::size_t i = first; i < first + count; ++i)
        (void)inserts_[i]->process(left, right, rate);
}

void MixerState::reset_live_inserts() noexcept {
    // Every live instance, used by this snapshot or not; done by the registry's
    // housekeeper, which the mixer never waits for.
    if (au_registry_)
        au_registry_->request_reset();
}

}  // namespace quillet::engine
