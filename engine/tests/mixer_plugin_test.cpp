// Plug-in inserts in the live mix, with real LV2 plug-ins from Debian's
// packages and the project's test bundle: delay compensation from a plug-in's
// reported latency, the mixer using only instances that already exist,
// publication releasing the instances of removed slots, and each instance run
// by one thread at a time while the audio workers share the tracks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "mixer_harness.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/testing/lv2_plugins.hpp"

using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

namespace {

constexpr std::uint32_t kRate = 48000;
using quillet::testing::kLimiter;

// A slot for the listed effect "maker: name"; codes stay zero when it is not
// installed.
settings::AuPluginSlot slot_for(const char* display) {
    return quillet::testing::installed_slot<settings::AuPluginSlot>(display,
                                                                    core::next_object_id());
}

core::AssetRef impulse(std::uint64_t at, int channel) {
    return make_asset(20000, kRate, [at, channel](std::uint64_t i, int c) {
        return i == at && c == channel ? 0.25f : 0.0f;
    });
}

std::size_t peak_index(const std::vector<float>& x) {
    return static_cast<std::size_t>(
        std::max_element(x.begin(), x.end(),
                         [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
        x.begin());
}

// Two tracks with an impulse at the same frame, the left one's on a track
// through the limiter.
core::Project limiter_project(const settings::AuPluginSlot& slot) {
    core::Project p;
    add_track(p, {make_clip(impulse(10000, 0), 0, 20000)});
    add_track(p, {make_clip(impulse(10000, 1), 0, 20000)});
    p.tracks.edit(0).fx.au_plugins.push_back(slot);
    p.mark_changed();
    return p;
}

}  // namespace

// A track whose plug-in reports latency delays every other audible track by as
// much, and the latency reads in `latency_ms`; muting that track brings the
// compensation back to 0. Until the instance exists the slot passes through
// and the mixer creates nothing itself.
TEST(MixerPlugins, DelayCompensationFromAPluginsLatency) {
    const settings::AuPluginSlot slot = slot_for(kLimiter);
    if (slot.component_type == 0)
        GTEST_SKIP() << "swh-lv2 is not installed";
    auto registry = au::AuRegistry::create();
    core::Project p = limiter_project(slot);

    MixerHarness h(p, kRate, 0, registry);
    h.play(0);
    {
        // Not loaded yet: the mixer plays the slot as a pass-through and never
        // creates the plug-in on its own thread.
        const auto frames = h.take(14000);
        std::vector<float> l, r;
        split(frames, l, r);
        EXPECT_EQ(peak_index(l), 10000u);
        EXPECT_EQ(peak_index(r), 10000u);
        EXPECT_EQ(registry->live_count(), 0u);
    }

    // What publishing does: the loader creates the instance off the mixer.
    registry->preload({slot}, kRate);
    registry->wait_until_idle();
    ASSERT_EQ(registry->live_count(), 1u);
    const std::uint64_t latency = registry->get(slot.id)->latency_frames(kRate);
    ASSERT_GT(latency, 0u);

    struct Case {
        bool mute_slow;
        std::uint64_t expected_peak;
        float latency_ms;
    };
    for (const Case c :
         {Case{false, 10000 + latency, latency * 1000.0f / kRate}, Case{true, 10000, 0.0f}}) {
        p.tracks.edit(0).muted = c.mute_slow;
        p.mark_changed();
        h.publish(p);
        h.play(0);
        registry->wait_until_idle();  // the reset the new generation asked for
        const auto frames = h.take(14000);
        ASSERT_EQ(frames.size(), 14000u);
        std::vector<float> l, r;
        split(frames, l, r);
        if (!c.mute_slow) {
            EXPECT_EQ(peak_index(l), c.expected_peak);
        }
        EXPECT_EQ(peak_index(r), c.expected_peak);
        EXPECT_NEAR(h.shared->latency_ms.load(), c.latency_ms, 1e-3f);
        EXPECT_EQ(h.mixer->pdc_line_count(), c.mute_slow ? 0u : 2u);
    }
}

// Publishing releases the instances of slots the project no longer holds, after
// the new snapshot is in place; a project replaced by New or Open drops every
// instance of the old one; without an engine only the release runs.
TEST(MixerPlugins, PublishingKeepsTheRegistryInStep) {
    const settings::AuPluginSlot slot = slot_for(kLimiter);
    if (slot.component_type == 0)
        GTEST_SKIP() << "swh-lv2 is not installed";
    AudioSystem audio;
    audio.au_registry = au::AuRegistry::create();
    core::Project p = limiter_project(slot);
    audio.engine = std::make_unique<Engine>(p, audio.au_registry);
    auto& registry = *audio.au_registry;

    p.mark_changed();
    publish_snapshot(audio, p);
    registry.wait_until_idle();
    EXPECT_EQ(registry.live_count(), 1u);

    // The track holding the slot goes.
    p.tracks.erase(0);
    p.mark_changed();
    publish_snapshot(audio, p);
    registry.wait_until_idle();
    EXPECT_EQ(registry.live_count(), 0u);
    EXPECT_EQ(audio.engine->snapshot_cell->load()->tracks.size(), 1u);

    // A new project that reuses the slot's id at the same revision.
    core::Project replaced = limiter_project(slot);
    publish_snapshot(audio, replaced);
    registry.wait_until_idle();
    ASSERT_EQ(registry.live_count(), 1u);
    const auto first = registry.get(slot.id);
    core::Project opened = limiter_project(slot);
    opened.revision = replaced.revision;
    publish_snapshot(audio, opened);
    registry.wait_until_idle();
    EXPECT_NE(registry.get(slot.id), first) << "the old project's instance must not be reused";

    // No engine: nothing is published, unused instances still go.
    audio.engine.reset();
    core::Project empty;
    publish_snapshot(audio, empty);
    registry.wait_until_idle();
    EXPECT_EQ(registry.live_count(), 0u);
}

// Every track's block runs whole on one thread, so an instance may move between
// the mixer and its workers from block to block but never runs on two threads
// at once. The test plug-in counts both; each of its runs takes 100 us, so the
// workers really do share the sixteen tracks.
TEST(MixerPlugins, AnInstanceRunsOnOneThreadAtATime) {
    ASSERT_EQ(setenv("QUILLET_PROBE_RUN_US", "100", 1), 0);
    const settings::AuPluginSlot probe = slot_for(quillet::testing::kProbe);
    ASSERT_NE(probe.component_type, 0u) << "the test plug-in bundle is not on LV2_PATH";
    auto registry = au::AuRegistry::create();
    core::Project p;
    const core::AssetRef asset =
        make_asset(kRate, kRate, [](std::uint64_t i, int c) { return fixture_noise(i, c, 0.2f); });
    std::vector<settings::AuPluginSlot> slots;
    for (int i = 0; i < 16; ++i) {
        add_track(p, {make_clip(asset, 0, kRate)});
        settings::AuPluginSlot slot = probe;
        slot.id = core::next_object_id();
        p.tracks.edit(static_cast<std::size_t>(i)).fx.au_plugins.push_back(slot);
        slots.push_back(slot);
    }
    p.mark_changed();
    registry->preload(slots, kRate);
    registry->wait_until_idle();
    ASSERT_EQ(registry->live_count(), 16u);
    // The host has loaded the bundle's library by now: read its record there.
    using ThreadRecord = void (*)(unsigned long*, unsigned long*);
    void* bundle = dlopen(QUILLET_BINARY_DIR "/test-lv2/quillet-probe.lv2/quillet_probe.so",
                          RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(bundle, nullptr);
    const auto record =
        reinterpret_cast<ThreadRecord>(dlsym(bundle, "quillet_probe_thread_record"));
    ASSERT_NE(record, nullptr);

    MixerHarness h(p, kRate, 0, registry, 8);
    unsigned long overlapping_before = 0, moves_before = 0;
    record(&overlapping_before, &moves_before);
    h.play(0);
    EXPECT_EQ(h.take(24000).size(), 24000u);
    unsigned long overlapping = 0, moves = 0;
    record(&overlapping, &moves);
    EXPECT_EQ(overlapping - overlapping_before, 0u);
    EXPECT_GT(moves - moves_before, 0u)
        << "no instance ever changed threads: nothing ran in parallel";
    unsetenv("QUILLET_PROBE_RUN_US");
    dlclose(bundle);
}

// A plug-in whose output stops being a number is muted by the host; the mixer
// names its slot to the interface once for each time that happens, not once per
// block.
TEST(MixerPlugins, APluginsNonFiniteOutputIsNamedOncePerRun) {
    const settings::AuPluginSlot probe = slot_for(quillet::testing::kProbe);
    ASSERT_NE(probe.component_type, 0u) << "the test plug-in bundle is not on LV2_PATH";
    auto registry = au::AuRegistry::create();
    core::Project p;
    add_track(p, {make_clip(make_asset(kRate, kRate, [](std::uint64_t, int) { return 0.25f; }), 0,
                            kRate)});
    p.tracks.edit(0).fx.au_plugins.push_back(probe);
    p.mark_changed();
    registry->preload({probe}, kRate);
    registry->wait_until_idle();
    const auto instance = registry->get(probe.id);
    ASSERT_TRUE(instance);
    const auto set_nan = [&](float on) {
        quillet::testing::set_parameter(instance->handle, "nan", on);
    };

    MixerHarness h(p, kRate, 0, registry);
    set_nan(1.0f);
    h.play(0);
    // A new play asks the registry to reset the instance, and the blocks
    // rendered while that reset holds it pass through unprocessed: wait for it,
    // then take well past what was queued before it ended.
    h.take(512);
    registry->wait_until_idle();
    h.take(12000);
    std::vector<float> l, r;
    split(h.take(4096), l, r);
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), 0.0f);
    EXPECT_EQ(*std::min_element(l.begin(), l.end()), 0.0f);
    EXPECT_EQ(h.shared->plugin_output_fault_slot.exchange(0), probe.id);
    h.take(4096);
    EXPECT_EQ(h.shared->plugin_output_fault_slot.load(), 0u) << "reported again while still bad";

    // Frames already queued were rendered before each change: take well past
    // them (the mixer keeps about 85 ms ahead).
    set_nan(0.0f);
    split(h.take(12000), l, r);
    EXPECT_GT(std::fabs(l.back()), 0.01f);
    set_nan(1.0f);
    h.take(12000);
    EXPECT_EQ(h.shared->plugin_output_fault_slot.load(), probe.id) << "a new run is news";
}
