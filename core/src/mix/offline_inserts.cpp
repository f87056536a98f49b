// The plug-in instances of offline renders. Unlike live instances they belong
// to one render alone: made when it starts, destroyed when it ends, never
// shared with the registry.
#include <algorithm>

#include "quillet/au/au_instance.hpp"
#include "quillet/base/numeric.hpp"
#include "quillet/core/offline_mix.hpp"

namespace quillet::core {

OfflineInserts create_offline_inserts(std::span<const settings::AuPluginSlot> slots,
                                      std::uint32_t sample_rate,
                                      std::vector<std::uint64_t>* created_ids) {
    OfflineInserts inserts;
    for (const settings::AuPluginSlot& slot : slots) {
        if (!slot.enabled)
            continue;
        // A plug-in that cannot be made is simply missing from the render; the
        // live mix is where such failures are reported.
        if (auto instance = au::AuInstance::create(slot, sample_rate)) {
            inserts.push_back(std::move(*instance));
            if (created_ids != nullptr)
                created_ids->push_back(slot.id);
        }
    }
    return inserts;
}

std::uint64_t offline_inserts_latency(const OfflineInserts& inserts, std::uint32_t sample_rate) {
    const std::uint32_t rate = std::max(sample_rate, au::kAuMinSampleRate);
    std::uint64_t total = 0;
    for (const auto& instance : inserts)
        total = base::sat_add(total, instance->latency_frames(rate));
    return total;
}

void process_offline_inserts(OfflineInserts& inserts, std::span<float> left, std::span<float> right,
                             std::uint32_t sample_rate) noexcept {
    for (const auto& instance : inserts)
        (void)instance->process(left, right, sample_rate);
}

void destroy_offline_au_instances(OfflineInserts& inserts) {
    for (const auto& instance : inserts)
        instance->destroy();
    inserts.clear();
}

}  // namespace quillet::core
