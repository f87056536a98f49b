// The registry against real LV2 plug-ins: live instances by slot id, failures,
// the loader and housekeeper threads, state collection and editor windows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "au_fixtures.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/au/au_state_codec.hpp"
#include "quillet/testing/signals.hpp"

namespace quillet::au {
namespace {

using namespace testing;

std::size_t open_editor_count() {
    std::size_t n = 0;
    quillet_au_list_open_editors(
        [](void* ctx, QuilletAuInstance*, const char*, bool) { ++*static_cast<std::size_t*>(ctx); },
        &n);
    return n;
}

// Waits (briefly) for a condition another thread makes true.
template <class F>
bool eventually(F f) {
    for (int i = 0; i < 500; ++i) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
}

TEST(au, registry_remembers_a_failed_slot_and_forgets_it_with_the_slot) {
    auto registry = AuRegistry::create();
    const auto slot = missing_slot(10);
    EXPECT_EQ(registry->get_or_create(slot, 48000), nullptr);
    EXPECT_EQ(registry->failure_text(10),
              "Không thể khởi tạo LV2: LV2 plugin không tồn tại trên máy này.");
    // The reason comes from the host beside the text.
    ASSERT_TRUE(registry->failure(10));
    EXPECT_EQ(registry->failure(10)->reason, AuLoadFailure::NotInstalled);
    EXPECT_EQ(registry->failure(10)->text, *registry->failure_text(10));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(registry->get_or_create(slot, 48000), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));

    // The same id now naming an installed plug-in (another project reused it)
    // is not blocked by the old failure.
    auto amp = registry->get_or_create(slot_for(kAmp, 10), 48000);
    EXPECT_TRUE(amp);
    EXPECT_FALSE(registry->failure_text(10));

    EXPECT_EQ(registry->get_or_create(missing_slot(11), 48000), nullptr);
    const std::uint64_t keep[] = {10};
    registry->retain_slots(keep);
    EXPECT_FALSE(registry->failure_text(11));
    EXPECT_TRUE(registry->get(10));
}

TEST(au, registry_keeps_why_an_installed_plugin_failed) {
    // The probe refuses rates above 200 kHz: installed, but it cannot be loaded.
    auto registry = AuRegistry::create();
    EXPECT_EQ(registry->get_or_create(slot_for(kProbe, 12), 400000), nullptr);
    ASSERT_TRUE(registry->failure(12));
    EXPECT_EQ(registry->failure(12)->reason, AuLoadFailure::Failed);
    EXPECT_EQ(registry->failure(12)->text, "Không thể khởi tạo LV2: Không thể khởi tạo LV2.");
    EXPECT_FALSE(registry->failure(13));
}

TEST(au, registry_two_threads_creating_one_slot_get_one_instance) {
    auto registry = AuRegistry::create();
    const auto slot = slot_for(kProbe, 20);
    std::shared_ptr<AuInstance> a, b;
    std::thread ta([&] { a = registry->get_or_create(slot, 48000); });
    std::thread tb([&] { b = registry->get_or_create(slot, 48000); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(registry->live_count(), 1u);
}

TEST(au, registry_replaces_an_instance_of_another_plugin_under_the_same_id) {
    auto registry = AuRegistry::create();
    auto amp = registry->get_or_create(slot_for(kAmp, 30), 48000);
    ASSERT_TRUE(amp);
    const auto probe_slot = slot_for(kProbe, 30);
    EXPECT_EQ(registry->get_live(probe_slot), nullptr);  // the mixer passes through
    auto probe = registry->get_or_create(probe_slot, 48000);
    ASSERT_TRUE(probe);
    EXPECT_NE(probe, amp);
    EXPECT_TRUE(probe->matches(probe_slot));
    EXPECT_EQ(registry->get_live(probe_slot), probe);
}

TEST(au, registry_releases_instances_off_the_callers_thread) {
    auto registry = AuRegistry::create();
    auto instance = registry->get_or_create(slot_for(kAmp, 40), 48000);
    ASSERT_TRUE(instance);
    instance->open_window("Amp");
    ASSERT_EQ(open_editor_count(), 1u);
    std::weak_ptr<AuInstance> watch = instance;

    registry->retain_slots({});
    EXPECT_EQ(registry->live_count(), 0u);
    EXPECT_EQ(open_editor_count(), 0u);
    // Still held here (as the mixer might hold it for one block): not destroyed.
    registry->wait_until_idle();
    EXPECT_FALSE(watch.expired());
    EXPECT_NE(instance->handle, nullptr);
    // Dropping our reference is not the last one: the housekeeper's is.
    instance.reset();
    EXPECT_FALSE(watch.expired());
    registry->wait_until_idle();
    EXPECT_TRUE(watch.expired());
}

TEST(au, registry_clear_forgets_instances_and_failures_of_the_old_project) {
    auto registry = AuRegistry::create();
    auto slot = slot_for(kAmp, 50);
    auto old = registry->get_or_create(slot, 48000);
    ASSERT_TRUE(old);
    set_parameter(old->handle, "gain", 20.0f);
    EXPECT_EQ(registry->get_or_create(missing_slot(51), 48000), nullptr);
    old.reset();

    registry->clear();
    EXPECT_EQ(registry->live_count(), 0u);
    EXPECT_FALSE(registry->failure_text(51));
    // The new project's slot 50 (same plug-in, same revision 0) starts fresh.
    auto fresh = registry->get_or_create(slot, 48000);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(quillet_au_get_parameter(fresh->handle, parameter_index(fresh->handle, "gain")),
              0.0f);
}

TEST(au, registry_collects_changed_states_into_the_slots) {
    auto registry = AuRegistry::create();
    std::vector<settings::AuPluginSlot> chain = {slot_for(kAmp, 60), slot_for(kProbe, 61)};
    auto amp = registry->get_or_create(chain[0], 48000);
    auto probe = registry->get_or_create(chain[1], 48000);
    ASSERT_TRUE(amp && probe);

    EXPECT_FALSE(registry->sync_dirty_states(chain, false));
    set_parameter(amp->handle, "gain", 3.0f);
    EXPECT_TRUE(registry->sync_dirty_states(chain, false));
    ASSERT_TRUE(chain[0].state_plist_b64);
    EXPECT_FALSE(chain[1].state_plist_b64);
    EXPECT_EQ(chain[0].state_revision, 0u);  // the live unit already has it
    EXPECT_FALSE(registry->sync_dirty_states(chain, false));

    // Forced: the probe's state appears; the amp's identical text is no change.
    EXPECT_TRUE(registry->sync_dirty_states(chain, true));
    EXPECT_TRUE(chain[1].state_plist_b64);
    EXPECT_FALSE(registry->sync_dirty_states(chain, true));

    // A change whose flag was already taken is collected when the editor closes.
    set_parameter(probe->handle, "gain", 2.0f);
    quillet_au_take_state_dirty(probe->handle);
    EXPECT_FALSE(registry->sync_dirty_states(chain, false));
    probe->open_window("Probe");
    quillet_au_close_window(probe->handle);
    EXPECT_TRUE(registry->sync_dirty_states(chain, false));
}

TEST(au, registry_preload_creates_applies_states_and_follows_the_rate) {
    auto registry = AuRegistry::create();
    auto probe_slot = slot_for(kProbe, 70);
    auto off_slot = slot_for(kAmp, 71);
    off_slot.enabled = false;
    auto gone_slot = missing_slot(72);
    std::vector<settings::AuPluginSlot> slots = {probe_slot, off_slot, gone_slot};

    EXPECT_EQ(registry->get_live(probe_slot), nullptr);  // nothing until preloaded
    registry->preload(slots, 44100);
    registry->wait_until_idle();
    auto probe = registry->get_live(probe_slot);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->sample_rate, 44100u);
    EXPECT_EQ(registry->get(71), nullptr);  // disabled: not created
    EXPECT_TRUE(registry->failure_text(72));

    // A changed saved state (an undo, a preset) is applied by the loader.
    {
        auto donor = AuInstance::create(probe_slot, 44100);
        ASSERT_TRUE(donor);
        set_parameter((*donor)->handle, "gain", 3.0f);
        slots[0].state_plist_b64 = capture_state_b64((*donor)->handle);
        slots[0].state_revision = 1;
    }
    registry->preload(slots, 44100);
    registry->wait_until_idle();
    EXPECT_EQ(quillet_au_get_parameter(probe->handle, 0), 3.0f);
    EXPECT_EQ(probe->applied_revision, 1u);

    // The live instance is never switched by the mixer: at another rate its
    // blocks pass through until the loader switches it.
    std::vector<float> l(256, 0.1f), r(256, 0.1f);
    EXPECT_EQ(probe->process(l, r, 48000), 0);
    EXPECT_FLOAT_EQ(l[10], 0.1f);
    EXPECT_EQ(probe->sample_rate, 44100u);
    registry->preload(slots, 48000);
    registry->wait_until_idle();
    EXPECT_EQ(probe->sample_rate, 48000u);
    EXPECT_EQ(probe->latency_frames(48000), 64u);
    ASSERT_EQ(probe->process(l, r, 48000), 0);
    EXPECT_FLOAT_EQ(l[10], 0.3f);
}

TEST(au, registry_publishes_with_nothing_new_never_take_an_instance_lock) {
    // Every edit republishes and preloads. When neither the state nor the rate
    // changed, the loader must not take an instance's lock: the mixer only
    // try-locks, and a block it cannot lock goes out unprocessed.
    auto registry = AuRegistry::create();
    std::vector<settings::AuPluginSlot> slots = {slot_for(kProbe, 75)};
    registry->preload(slots, 48000);
    registry->wait_until_idle();
    auto probe = registry->get_live(slots[0]);
    ASSERT_TRUE(probe);

    std::atomic<bool> idle{false};
    std::thread waiter;
    {
        // As if the mixer were inside process() for the whole publish.
        std::unique_lock held(probe->lock);
        registry->preload(slots, 48000);
        waiter = std::thread([&] {
            registry->wait_until_idle();
            idle.store(true);
        });
        EXPECT_TRUE(eventually([&] { return idle.load(); }));
    }
    waiter.join();
}

TEST(au, registry_unit_without_render_resources_reports_and_recovers) {
    auto registry = AuRegistry::create();
    std::vector<settings::AuPluginSlot> slots = {slot_for(kProbe, 80)};
    registry->preload(slots, 48000);
    registry->wait_until_idle();
    auto probe = registry->get_live(slots[0]);
    ASSERT_TRUE(probe);
    set_parameter(probe->handle, "gain", 2.0f);

    // The probe cannot run at 384 kHz: no render resources. The block passes
    // through and the render reports failure instead of success.
    registry->preload(slots, 384000);
    registry->wait_until_idle();
    EXPECT_TRUE(probe->needs_reconfiguration());
    std::vector<float> l(256, 0.1f), r(256, 0.1f);
    EXPECT_EQ(probe->process(l, r, 48000), QUILLET_AU_ERR_NO_RENDER_RESOURCES);
    EXPECT_FLOAT_EQ(l[10], 0.1f);

    // Back at a rate it accepts, it runs again with its parameters.
    registry->preload(slots, 48000);
    registry->wait_until_idle();
    EXPECT_FALSE(probe->needs_reconfiguration());
    ASSERT_EQ(probe->process(l, r, 48000), 0);
    EXPECT_FLOAT_EQ(l[10], 0.2f);
}

TEST(au, registry_reset_requested_by_the_mixer_clears_tails) {
    auto registry = AuRegistry::create();
    std::vector<settings::AuPluginSlot> slots = {slot_for(kDelay, 90)};
    registry->preload(slots, 48000);
    registry->wait_until_idle();
    auto delay = registry->get_live(slots[0]);
    ASSERT_TRUE(delay);
    set_parameter(delay->handle, "delay_time", 0.005f);

    std::vector<float> l(128, 0.0f), r(128, 0.0f);
    l[0] = r[0] = 1.0f;
    ASSERT_EQ(delay->process(l, r, 48000), 0);
    registry->request_reset();
    registry->wait_until_idle();
    std::vector<float> tl(1024, 0.0f), tr(1024, 0.0f);
    ASSERT_EQ(delay->process(tl, tr, 48000), 0);
    EXPECT_EQ(peak_of(tl), 0.0f);
    EXPECT_EQ(peak_of(tr), 0.0f);
}

TEST(au, registry_nan_spewing_insert_does_not_poison_the_mix) {
    auto registry = AuRegistry::create();
    std::vector<settings::AuPluginSlot> chain = {slot_for(kProbe, 100), slot_for(kAmp, 101)};
    registry->preload(chain, 48000);
    registry->wait_until_idle();
    auto bad = registry->get_live(chain[0]);
    ASSERT_TRUE(bad);
    set_parameter(bad->handle, "nan", 1.0f);

    // Track 1 goes through the chain; track 2 is clean; the mix is their sum.
    auto track1 = quillet::testing::sine(512, 220.0, 48000.0, 0.5);
    auto track1_r = track1;
    const auto track2 = quillet::testing::sine(512, 330.0, 48000.0, 0.5);
    for (const auto& slot : chain) {
        if (auto instance = registry->get_live(slot))
            instance->process(track1, track1_r, 48000);
    }
    for (std::size_t i = 0; i < track1.size(); ++i) {
        const float mix = track1[i] + track2[i];
        ASSERT_TRUE(std::isfinite(mix)) << i;
        ASSERT_FLOAT_EQ(mix, track2[i]) << i;  // the bad insert went silent
    }
}

TEST(au, registry_editor_windows_open_once) {
    auto registry = AuRegistry::create();
    const auto slot = slot_for(kProbe, 110);
    // Not live yet: two requests start threads; one instance, one editor.
    open_au_window(registry, slot, 48000, "Track 1 — Probe");
    open_au_window(registry, slot, 48000, "Track 1 — Probe");
    ASSERT_TRUE(eventually([&] { return open_editor_count() == 1; }));
    auto instance = registry->get(110);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(quillet_au_is_window_open(instance->handle));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(open_editor_count(), 1u);
    EXPECT_EQ(registry->live_count(), 1u);

    // Live: opens (raises) at once on the calling thread.
    quillet_au_close_window(instance->handle);
    open_au_window(registry, slot, 48000, "again");
    EXPECT_EQ(open_editor_count(), 1u);
    registry->retain_slots({});
    EXPECT_EQ(open_editor_count(), 0u);

    // The preload job creates the instance on the worker pool.
    preload_au_instance_job(registry, slot_for(kAmp, 111), 48000);
    EXPECT_TRUE(eventually([&] { return registry->get(111) != nullptr; }));
}

}  // namespace
}  // namespace quillet::au
