// Plug-in inserts on the mixer thread: only instances that already exist are
// used; creation, state changes, resets and destruction happen on the registry's
// own threads.
#include "mixer_state.hpp"

namespace quillet::engine {

std::uint64_t MixerState::collect_inserts(const std::vector<settings::AuPluginSlot>&,
                                          std::uint32_t) {
    return 0;  // PENDING plug-in host
}

void MixerState::run_inserts(std::size_t, std::size_t, std::uint32_t) noexcept {}

void MixerState::reset_live_inserts() noexcept {}

}  // namespace quillet::engine
