#include "quillet/engine/engine_shared.hpp"

namespace quillet::engine {

EngineShared::EngineShared() {
    for (auto& band : spectrum_bands)
        band.store(kSpectrumFloorDb, std::memory_order_relaxed);
    for (auto& point : scope_points)
        point.store(0, std::memory_order_relaxed);
}

void wake_mixer(EngineShared& shared) {
    // Notifying under the lock closes the gap between the mixer's last check of
    // its conditions and the start of its wait.
    std::lock_guard lock(shared.wake_lock);
    shared.wake.notify_all();
}

}  // namespace quillet::engine
