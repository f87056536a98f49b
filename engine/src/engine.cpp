#include "quillet/engine/engine.hpp"

#include <utility>

namespace quillet::engine {

Engine::Engine(const core::Project& project, std::shared_ptr<au::AuRegistry> registry)
    : shared(std::make_shared<EngineShared>()),
      snapshot_cell(std::make_shared<SnapshotCell>(
          std::make_shared<const MixSnapshot>(build_mix_snapshot(project)))),
      au_registry(std::move(registry)),
      published_revision(project.revision),
      published_identity(project.identity()) {}

Engine::~Engine() {
    stop_mixer();
}

tl::expected<void, std::string> Engine::start_mixer(SpscRing<RingFrame>::Producer producer,
                                                    std::uint64_t target_fill,
                                                    std::uint32_t device_rate) {
    stop_mixer();
    MixerStartup startup;
    startup.shared = shared;
    startup.snapshot_cell = snapshot_cell;
    startup.au_registry = au_registry;
    startup.producer = std::move(producer);
    startup.target_fill = target_fill;
    startup.device_rate = device_rate;
    auto thread = spawn_mixer_thread(std::move(startup));
    if (!thread)
        return tl::unexpected(std::move(thread.error()));
    mixer_handle_ = std::move(*thread);
    return {};
}

void Engine::stop_mixer() {
    if (!mixer_handle_.joinable())
        return;
    shared->shutdown.store(true, std::memory_order_release);
    wake_mixer(*shared);
    mixer_handle_.join();
    shared->shutdown.store(false, std::memory_order_release);
}

}  // namespace quillet::engine
