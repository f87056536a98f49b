// The shared table of live plug-in instances, keyed by insert slot id, and the
// failures of slots that could not be loaded.
//
// Who does what:
// - The mixer thread only looks instances up (`try_get_live`, which never
//   waits) and asks for resets (`request_reset`); it or one of its audio
//   workers processes an instance, one thread at a time. They never create,
//   reconfigure, restore state, reset or destroy a plug-in, and never drop the
//   last reference.
// - The loader thread ("quillet-au-load"), fed by `preload` after every publish,
//   creates the instances of enabled slots, applies changed saved states and
//   switches rates, retrying a failed switch with back-off.
// - The housekeeper thread ("quillet-au-free") resets instances when the mixer
//   asks, destroys released instances once nobody else holds them, and logs
//   render failures.
// - The interface thread reads instances and failures, retains the project's
//   slots after each publish, collects changed states and opens editors.
//
// Locks nest only as `create_lock` -> instances (read) -> an instance's lock;
// the failures lock is never held with the instances lock. No map lock is held
// while a plug-in is created.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "quillet/au/au_instance.hpp"
#include "quillet/settings/au_plugin_slot.hpp"

namespace quillet::au {

class AuRegistry {
  public:
    static std::shared_ptr<AuRegistry> create();
    // Stops the two threads and releases every instance and failure.
    ~AuRegistry();
    AuRegistry(const AuRegistry&) = delete;
    AuRegistry& operator=(const AuRegistry&) = delete;

    std::shared_ptr<AuInstance> get(std::uint64_t slot_id) const;
    // "Không thể khởi tạo LV2: ..." for a slot whose creation failed.
    std::optional<std::string> failure_text(std::uint64_t slot_id) const;
    // The failure of a slot whose creation failed: its text and why.
    struct FailureRecord {
        std::string text;
        AuLoadFailure reason = AuLoadFailure::Failed;
    };
    std::optional<FailureRecord> failure(std::uint64_t slot_id) const;

    // The slot's live instance, creating it when there is none and no failure is
    // recorded for the slot's plug-in; applies a changed saved state on the way.
    // A live instance of another plug-in under the same id (ids repeat across
    // projects) is replaced. Blocks while creating: never on the mixer thread.
    std::shared_ptr<AuInstance> get_or_create(const settings::AuPluginSlot& slot,
                                              std::uint32_t sample_rate);

    // Mixer thread: the slot's live instance when it exists and hosts the slot's
    // plug-in, else null (the slot passes audio through). A brief read lock.
    std::shared_ptr<AuInstance> get_live(const settings::AuPluginSlot& slot) const noexcept;
    // The same without ever waiting: false, and `instance` untouched, while
    // another thread changes the map (the live mix then keeps what it ran).
    bool try_get_live(const settings::AuPluginSlot& slot,
                      std::shared_ptr<AuInstance>& instance) const noexcept;

    // Keeps the instances and failures of these slot ids and releases the rest
    // (their editors close, their plug-ins are destroyed by the housekeeper).
    void retain_slots(std::span<const std::uint64_t> slot_ids);
    // The project was replaced (New, Open): forgets every instance and failure.
    void clear();

    // Copies changed states of live instances into their slots: every dirty one,
    // or every one when forced. True when some slot's text changed; revisions are
    // left alone (the live unit already has that state).
    bool sync_dirty_states(std::vector<settings::AuPluginSlot>& slots, bool force);

    // After each publish, with every slot of the project: the loader thread
    // creates the missing instances of enabled slots and brings every live one to
    // `sample_rate` and to its slot's saved state. A newer request replaces one
    // not yet started.
    void preload(std::vector<settings::AuPluginSlot> slots, std::uint32_t sample_rate);

    // Mixer thread, on a new seek generation: every live instance is reset soon
    // by the housekeeper. Never blocks.
    void request_reset() noexcept;

    // Blocks until the loader has no request left and the housekeeper has done
    // every reset and release asked so far. For tests and orderly shutdown.
    void wait_until_idle();

    std::size_t live_count() const;

  private:
    AuRegistry();

    struct Failure {
        std::uint32_t type = 0;
        std::uint32_t subtype = 0;
        std::uint32_t manufacturer = 0;
        std::string text;
        AuLoadFailure reason = AuLoadFailure::Failed;
    };
    struct PreloadRequest {
        std::vector<settings::AuPluginSlot> slots;
        std::uint32_t sample_rate = 0;
    };
    struct Retry {
        std::weak_ptr<AuInstance> instance;
        std::uint32_t sample_rate = 0;
        std::chrono::steady_clock::time_point due;
        std::chrono::milliseconds delay{0};
    };

    bool failed(const settings::AuPluginSlot& slot) const;
    void bury(std::vector<std::shared_ptr<AuInstance>> instances);
    void retain_ids(const std::vector<std::uint64_t>* keep);
    void run_loader();
    void load(const PreloadRequest& request);
    void bring_to_rate(const std::shared_ptr<AuInstance>& instance, std::uint32_t sample_rate,
                       std::chrono::milliseconds delay_on_failure);
    void run_due_retries();
    void run_housekeeper();
    void release_unreferenced();

    mutable std::shared_mutex instances_lock_;
    std::unordered_map<std::uint64_t, std::shared_ptr<AuInstance>> instances_;
    mutable std::shared_mutex failures_lock_;
    std::unordered_map<std::uint64_t, Failure> failures_;
    std::mutex create_lock_;

    // Loader.
    std::mutex loader_lock_;
    std::condition_variable loader_cv_;
    std::optional<PreloadRequest> pending_;
    bool loading_ = false;
    std::vector<Retry> retries_;
    bool stopping_ = false;
    std::thread loader_;

    // Housekeeper.
    std::counting_semaphore<> housekeeper_wake_{0};
    std::atomic<bool> housekeeper_stopping_{false};
    std::atomic<std::uint64_t> reset_requests_{0};
    std::atomic<std::uint64_t> resets_done_{0};
    std::mutex graveyard_lock_;
    std::vector<std::shared_ptr<AuInstance>> graveyard_;
    std::atomic<std::uint64_t> housekeeper_passes_{0};
    std::thread housekeeper_;
};

// Opens the slot's editor: at once when its instance is live, else on a new
// thread "quillet-au-open" that creates the instance first (creation never runs
// on the interface thread). A thread that cannot be started drops the request.
void open_au_window(const std::shared_ptr<AuRegistry>& registry, settings::AuPluginSlot slot,
                    std::uint32_t sample_rate, std::string title);

// A worker-pool job creating the slot's instance ahead of its first use.
void preload_au_instance_job(const std::shared_ptr<AuRegistry>& registry,
                             settings::AuPluginSlot slot, std::uint32_t sample_rate);

}  // namespace quillet::au
