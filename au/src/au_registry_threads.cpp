// The registry's two threads. The loader does the slow work the mixer must never
// wait for (creating plug-ins, restoring states, switching rates); the
// housekeeper does the work the mixer must never do itself (resets, releases,
// logging).
#include <algorithm>
#include <chrono>

#include "quillet/au/au_registry.hpp"
#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"

namespace quillet::au {
namespace {

constexpr const char* kLogTarget = "quillet_au";
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kFirstRetryDelay{500};
constexpr std::chrono::milliseconds kMaxRetryDelay{30000};
// Render failures are reported within this time even when nothing wakes the
// housekeeper.
constexpr std::chrono::milliseconds kHousekeeperTick{250};

}  // namespace

void AuRegistry::preload(std::vector<settings::AuPluginSlot> slots, std::uint32_t sample_rate) {
    {
        std::lock_guard lock(loader_lock_);
        pending_ = PreloadRequest{std::move(slots), sample_rate};
    }
    loader_cv_.notify_all();
}

void AuRegistry::run_loader() {
    base::set_current_thread_name("quillet-au-load");
    std::unique_lock lock(loader_lock_);
    for (;;) {
        auto ready = [&] { return stopping_ || pending_.has_value(); };
        if (retries_.empty()) {
            loader_cv_.wait(lock, ready);
        } else {
            Clock::time_point next = Clock::time_point::max();
            for (const auto& r : retries_)
                next = std::min(next, r.due);
            loader_cv_.wait_until(lock, next, ready);
        }
        if (stopping_)
            return;
        std::optional<PreloadRequest> request = std::move(pending_);
        pending_.reset();
        loading_ = true;
        lock.unlock();
        if (request)
            load(*request);
        run_due_retries();
        lock.lock();
        loading_ = false;
        loader_cv_.notify_all();
    }
}

void AuRegistry::load(const PreloadRequest& request) {
    for (const auto& slot : request.slots) {
        {
            std::lock_guard lock(loader_lock_);
            // A newer publish supersedes this one; stop early and take that.
            if (stopping_ || pending_)
                return;
        }
        std::shared_ptr<AuInstance> instance;
        if (slot.enabled) {
            instance = get_or_create(slot, request.sample_rate);
        } else if ((instance = get_live(slot))) {
            // Disabled slots keep their instance; keep it current too.
            instance->sync_state(slot);
        }
        if (instance)
            bring_to_rate(instance, request.sample_rate, kFirstRetryDelay);
    }
}

void AuRegistry::bring_to_rate(const std::shared_ptr<AuInstance>& instance,
                               std::uint32_t sample_rate,
                               std::chrono::milliseconds delay_on_failure) {
    if (instance->apply_sample_rate(sample_rate))
        return;
    std::lock_guard lock(loader_lock_);
    auto it = std::find_if(retries_.begin(), retries_.end(),
                           [&](const Retry& r) { return r.instance.lock() == instance; });
    if (it == retries_.end()) {
        // First failure of this run: the one warning; the retries stay quiet.
        base::log_warn(kLogTarget, "{} plugin could not run at {} Hz; retrying",
                       native::kPluginFormatName, sample_rate);
        retries_.push_back(
            Retry{instance, sample_rate, Clock::now() + delay_on_failure, delay_on_failure});
    } else {
        it->sample_rate = sample_rate;
        it->delay = delay_on_failure;
        it->due = Clock::now() + delay_on_failure;
    }
}

void AuRegistry::run_due_retries() {
    std::vector<Retry> due;
    {
        std::lock_guard lock(loader_lock_);
        const auto now = Clock::now();
        for (auto it = retries_.begin(); it != retries_.end();) {
            if (it->due <= now || it->instance.expired()) {
                due.push_back(std::move(*it));
                it = retries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : due) {
        auto instance = r.instance.lock();
        if (!instance || !instance->needs_reconfiguration())
            continue;
        // Only instances still in the registry are worth the work.
        bool live = false;
        {
            std::shared_lock lock(instances_lock_);
            for (const auto& [id, i] : instances_)
                live = live || i == instance;
        }
        if (!live)
            continue;
        if (instance->apply_sample_rate(r.sample_rate)) {
            base::log_info(kLogTarget, "{} plugin runs at {} Hz again", native::kPluginFormatName,
                           r.sample_rate);
            continue;
        }
        std::lock_guard lock(loader_lock_);
        r.delay = std::min(r.delay * 2, kMaxRetryDelay);
        r.due = Clock::now() + r.delay;
        retries_.push_back(std::move(r));
    }
}

void AuRegistry::request_reset() noexcept {
    reset_requests_.fetch_add(1, std::memory_order_release);
    housekeeper_wake_.release();
}

void AuRegistry::run_housekeeper() {
    base::set_current_thread_name("quillet-au-free");
    while (!housekeeper_stopping_.load()) {
        (void)housekeeper_wake_.try_acquire_for(kHousekeeperTick);
        while (housekeeper_wake_.try_acquire()) {
        }
        if (housekeeper_stopping_.load())
            break;

        const std::uint64_t requested = reset_requests_.load(std::memory_order_acquire);
        std::vector<std::shared_ptr<AuInstance>> live;
        {
            std::shared_lock lock(instances_lock_);
            live.reserve(instances_.size());
            for (const auto& [id, instance] : instances_)
                live.push_back(instance);
        }
        if (requested != resets_done_.load()) {
            for (auto& instance : live)
                instance->reset();
            resets_done_.store(requested);
        }
        for (auto& instance : live)
            instance->report_render_failures();
        live.clear();
        release_unreferenced();
        housekeeper_passes_.fetch_add(1);
        housekeeper_passes_.notify_all();
    }
    housekeeper_passes_.fetch_add(1);
    housekeeper_passes_.notify_all();
}

void AuRegistry::release_unreferenced() {
    std::vector<std::shared_ptr<AuInstance>> unreferenced;
    {
        std::lock_guard lock(graveyard_lock_);
        // Out of the map nobody can take a new reference, so a count of one
        // means the graveyard holds the last: destroying it here keeps the
        // plug-in's teardown off the mixer thread.
        for (auto it = graveyard_.begin(); it != graveyard_.end();) {
            if (it->use_count() == 1) {
                unreferenced.push_back(std::move(*it));
                it = graveyard_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Dropping our reference is an acquire-release decrement of the count the
    // other holders decremented before: their last uses happen before the
    // destruction.
    unreferenced.clear();
}

void AuRegistry::wait_until_idle() {
    {
        std::unique_lock lock(loader_lock_);
        loader_cv_.wait(lock, [&] {
            if (stopping_ || (!pending_ && !loading_))
                return true;
            return false;
        });
    }
    const std::uint64_t target = housekeeper_passes_.load() + 2;
    housekeeper_wake_.release();
    for (std::uint64_t seen = housekeeper_passes_.load(); seen < target;
         seen = housekeeper_passes_.load()) {
        if (housekeeper_stopping_.load())
            return;
        housekeeper_wake_.release();
        housekeeper_passes_.wait(seen);
    }
}

}  // namespace quillet::au
