/*
 * Keeps one shared plug-in instance per slot id, guarded by `instances_lock_`, and a failure
 * record per slot id that carries the component codes it was recorded for. `create_lock_` lets
 * only one thread create at a time, while lookups continue under the shared lock. An instance that
 * is replaced or dropped has its window closed and moves to the graveyard. The housekeeper thread
 * destroys it there once nobody else holds it. The loader and housekeeper threads are started in
 * `create` and joined in the destructor before any member is released.
 */
#include "quillet/au/au_registry.hpp"

#include <algorithm>
#include <unordered_set>

#include "quillet/au/au_state_codec.hpp"
#include "quillet/base/log.hpp"

namespace quillet::au {
namespace {

constexpr const char* kLogTarget = "quillet_au";

}  // namespace

std::shared_ptr<AuRegistry> AuRegistry::create() {
    std::shared_ptr<AuRegistry> registry(new AuRegistry());
    // The threads hold a raw pointer; this is sound only because the destructor joins both before
    // the registry's members go away.
    registry->loader_ = std::thread([r = registry.get()] { r->run_loader(); });
    registry->housekeeper_ = std::thread([r = registry.get()] { r->run_housekeeper(); });
    return registry;
}

AuRegistry::AuRegistry() = default;

// `stopping_` is set under `loader_lock_`, so a loader about to wait on the condition variable
// cannot miss it. The housekeeper is woken through its semaphore.
AuRegistry::~AuRegistry() {
    {
        std::lock_guard lock(loader_lock_);
        stopping_ = true;
    }
    loader_cv_.notify_all();
    housekeeper_stopping_.store(true);
    housekeeper_wake_.release();
    if (loader_.joinable())
        loader_.join();
    if (housekeeper_.joinable())
        housekeeper_.join();
    // Nothing runs any more; release everything here. An instance someone else
    // still holds goes with that holder's last reference.
    for (auto& [id, instance] : instances_)
        quillet_au_close_window(instance->handle);
    instances_.clear();
    graveyard_.clear();
    failures_.clear();
}

// Returns the entry even when its component codes no longer match the slot; `get_live` checks
// them.
std::shared_ptr<AuInstance> AuRegistry::get(std::uint64_t slot_id) const {
    std::shared_lock lock(instances_lock_);
    auto it = instances_.find(slot_id);
    return it == instances_.end() ? nullptr : it->second;
}

std::shared_ptr<AuInstance> AuRegistry::get_live(
    const settings::AuPluginSlot& slot) const noexcept {
    std::shared_lock lock(instances_lock_);
    auto it = instances_.find(slot.id);
    if (it == instances_.end() || !it->second->matches(slot))
        return nullptr;
    return it->second;
}

// Never blocks. False means the lock was busy and `instance` was left unchanged; true with a null
// `instance` means no matching instance exists.
bool AuRegistry::try_get_live(const settings::AuPluginSlot& slot,
                              std::shared_ptr<AuInstance>& instance) const noexcept {
    std::shared_lock lock(instances_lock_, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    auto it = instances_.find(slot.id);
    if (it == instances_.end() || !it->second->matches(slot))
        instance.reset();
    else
        instance = it->second;
    return true;
}

std::optional<std::string> AuRegistry::failure_text(std::uint64_t slot_id) const {
    std::shared_lock lock(failures_lock_);
    auto it = failures_.find(slot_id);
    if (it == failures_.end())
        return std::nullopt;
    return it->second.text;
}

std::optional<AuRegistry::FailureRecord> AuRegistry::failure(std::uint64_t slot_id) const {
    std::shared_lock lock(failures_lock_);
    auto it = failures_.find(slot_id);
    if (it == failures_.end())
        return std::nullopt;
    return FailureRecord{it->second.text, it->second.reason};
}

std::size_t AuRegistry::live_count() const {
    std::shared_lock lock(instances_lock_);
    return instances_.size();
}

// A record only counts when all three codes match, so a slot switched to another plug-in gets a
// fresh attempt.
bool AuRegistry::failed(const settings::AuPluginSlot& slot) const {
    std::shared_lock lock(failures_lock_);
    auto it = failures_.find(slot.id);
    // A failure recorded for another plug-in under the same id does not count.
    return it != failures_.end() && it->second.type == slot.component_type &&
           it->second.subtype == slot.component_subtype &&
           it->second.manufacturer == slot.component_manufacturer;
}

// The fast path runs under the shared lock and also brings the instance's state up to date. A
// recorded failure returns null without retrying. Creation itself runs outside `instances_lock_`,
// so readers are not blocked while the host is slow. On success the previous entry for the id, if
// any, loses its window and is buried.
std::shared_ptr<AuInstance> AuRegistry::get_or_create(const settings::AuPluginSlot& slot,
                                                      std::uint32_t sample_rate) {
    auto lookup = [&]() -> std::shared_ptr<AuInstance> {
        std::shared_lock lock(instances_lock_);
        auto it = instances_.find(slot.id);
        if (it == instances_.end() || !it->second->matches(slot))
            return nullptr;
        // Runs while `instances_lock_` is held shared, and takes the instance's own lock inside.
        it->second->sync_state(slot);
        return it->second;
    };
    if (auto hit = lookup())
        return hit;
    if (failed(slot))
        return nullptr;

    std::lock_guard create(create_lock_);
    // Another thread may have finished this slot while we waited.
    if (auto hit = lookup())
        return hit;
    if (failed(slot))
        return nullptr;

    auto created = AuInstance::create(slot, sample_rate);
    if (!created) {
        base::log_warn(kLogTarget, "{} plugin '{}' load failed: {}", native::kPluginFormatName,
                       slot.name, created.error().host_text());
        std::unique_lock lock(failures_lock_);
        failures_[slot.id] =
            Failure{slot.component_type, slot.component_subtype, slot.component_manufacturer,
                    created.error().to_string(), created.error().reason()};
        return nullptr;
    }
    (*created)->shared_ = true;
    std::shared_ptr<AuInstance> instance(std::move(*created));
    std::shared_ptr<AuInstance> replaced;
    {
        std::unique_lock lock(instances_lock_);
        auto& entry = instances_[slot.id];
        // The old entry, for example an instance for the plug-in this slot hosted before, is
        // returned here and released below.
        replaced = std::exchange(entry, instance);
    }
    {
        // A failure of the plug-in this id hosted before is obsolete now.
        std::unique_lock lock(failures_lock_);
        failures_.erase(slot.id);
    }
    if (replaced) {
        quillet_au_close_window(replaced->handle);
        bury({std::move(replaced)});
    }
    return instance;
}

// The graveyard keeps each instance until the housekeeper finds its use count at one, so teardown
// never runs on a thread that merely dropped a reference.
void AuRegistry::bury(std::vector<std::shared_ptr<AuInstance>> instances) {
    if (instances.empty())
        return;
    {
        std::lock_guard lock(graveyard_lock_);
        for (auto& i : instances)
            graveyard_.push_back(std::move(i));
    }
    housekeeper_wake_.release();
}

// A null `keep` keeps nothing, so every instance and every failure record is removed. Windows are
// closed after the exclusive lock is released.
void AuRegistry::retain_ids(const std::vector<std::uint64_t>* keep) {
    std::unordered_set<std::uint64_t> kept;
    if (keep != nullptr)
        kept.insert(keep->begin(), keep->end());
    std::vector<std::shared_ptr<AuInstance>> removed;
    {
        std::unique_lock lock(instances_lock_);
        for (auto it = instances_.begin(); it != instances_.end();) {
            if (kept.count(it->first) == 0) {
                removed.push_back(std::move(it->second));
                it = instances_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : removed)
        quillet_au_close_window(r->handle);
    bury(std::move(removed));
    std::unique_lock lock(failures_lock_);
    std::erase_if(failures_, [&](const auto& f) { return kept.count(f.first) == 0; });
}

// When both maps are already empty there is nothing to remove, so the copy and the exclusive locks
// are skipped.
void AuRegistry::retain_slots(std::span<const std::uint64_t> slot_ids) {
    bool empty = false;
    {
        std::shared_lock lock(instances_lock_);
        empty = instances_.empty();
    }
    if (empty) {
        std::shared_lock lock(failures_lock_);
        if (failures_.empty())
            return;
    }
    const std::vector<std::uint64_t> keep(slot_ids.begin(), slot_ids.end());
    retain_ids(&keep);
}

// Also drops any pending preload and all queued rate retries, so nothing is recreated or retried
// afterwards.
void AuRegistry::clear() {
    retain_ids(nullptr);
    std::lock_guard lock(loader_lock_);
    pending_.reset();
    retries_.clear();
}

// Checks each slot with a matching live instance. Its state is captured when the host reports a
// change, or always when `force` is set. The slot's text is replaced only when the capture
// succeeds and differs. The return value says whether any slot changed.
bool AuRegistry::sync_dirty_states(std::vector<settings::AuPluginSlot>& slots, bool force) {
    std::shared_lock lock(instances_lock_);
    if (instances_.empty())
        return false;
    bool changed = false;
    for (auto& slot : slots) {
        auto it = instances_.find(slot.id);
        if (it == instances_.end() || !it->second->matches(slot))
            continue;
        QuilletAuInstance* handle = it->second->handle;
        const bool dirty = quillet_au_take_state_dirty(handle) != 0;
        if (!force && !dirty)
            continue;
        auto text = capture_state_b64(handle);
        if (!text || slot.state_plist_b64 == text)
            continue;
        slot.state_plist_b64 = std::move(*text);
        changed = true;
    }
    return changed;
}

}  // namespace quillet::au
