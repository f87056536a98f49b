// Instances as offline renders own them, against real LV2 plug-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "au_fixtures.hpp"
#include "quillet/au/au_instance.hpp"
#include "quillet/au/au_state_codec.hpp"
#include "quillet/testing/signals.hpp"

namespace quillet::au {
namespace {

using namespace testing;

std::unique_ptr<AuInstance> make(const settings::AuPluginSlot& slot, std::uint32_t rate = 48000) {
    auto created = AuInstance::create(slot, rate);
    EXPECT_TRUE(created) << (created ? "" : created.error().to_string());
    return created ? std::move(*created) : nullptr;
}

TEST(au, instance_of_an_amplifier_processes_any_block_length) {
    auto amp = make(slot_for(kAmp, 1));
    ASSERT_TRUE(amp);
    set_parameter(amp->handle, "gain", -6.0206f);
    EXPECT_EQ(amp->sample_rate, 48000u);
    EXPECT_TRUE(amp->presets.empty());
    EXPECT_EQ(amp->latency_frames(48000), 0u);

    // 4096-frame blocks as offline renders use, and an odd length, and left and
    // right of different lengths (the shorter one counts).
    for (std::size_t frames : {4096u, 5001u}) {
        auto left = quillet::testing::sine(frames, 440.0, 48000.0, 0.8);
        auto right = left;
        right.push_back(0.9f);
        const auto dry = left;
        ASSERT_EQ(amp->process(left, right, 48000), 0);
        for (std::size_t i = 0; i < frames; i += 101) {
            ASSERT_NEAR(left[i], 0.5f * dry[i], 1e-4f) << frames << " " << i;
            ASSERT_NEAR(right[i], 0.5f * dry[i], 1e-4f) << frames << " " << i;
        }
        EXPECT_EQ(right.back(), 0.9f);
    }
}

TEST(au, instance_reads_presets_and_latency_at_creation) {
    auto detune = make(slot_for(kDetune, 2));
    ASSERT_TRUE(detune);
    ASSERT_GE(detune->presets.size(), 3u);
    bool found = false;
    for (const auto& p : detune->presets)
        found = found || p.name == "Out Of Tune";
    EXPECT_TRUE(found);

    auto limiter = make(slot_for(kLimiter, 3), 44100);
    ASSERT_TRUE(limiter);
    EXPECT_GT(limiter->latency_secs.load(), 0.0);
    EXPECT_EQ(limiter->latency_frames(44100),
              static_cast<std::uint64_t>(std::llround(44100 * limiter->latency_secs.load())));

    auto probe = make(slot_for(kProbe, 4), 48000);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->latency_frames(48000), 64u);
}

TEST(au, instance_creation_failure_carries_the_host_text) {
    auto created = AuInstance::create(missing_slot(9), 48000);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().host_text(), "LV2 plugin không tồn tại trên máy này.");
    EXPECT_EQ(created.error().to_string(),
              "Không thể khởi tạo LV2: LV2 plugin không tồn tại trên máy này.");
}

TEST(au, instance_applies_the_slots_saved_state_at_creation) {
    auto slot = slot_for(kProbe, 5);
    auto first = make(slot);
    ASSERT_TRUE(first);
    set_parameter(first->handle, "capture", 1.0f);
    std::vector<float> l(512, 0.25f), r(512, 0.25f);
    ASSERT_EQ(first->process(l, r, 48000), 0);
    set_parameter(first->handle, "capture", 0.0f);
    const auto text = capture_state_b64(first->handle);
    ASSERT_TRUE(text);

    slot.state_plist_b64 = *text;
    slot.state_revision = 3;
    auto second = make(slot);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->applied_revision, 3u);
    std::vector<float> a(64, 0.1f), b(64, 0.1f);
    ASSERT_EQ(second->process(a, b, 48000), 0);
    EXPECT_NEAR(a[10], 0.4f, 1e-6f);  // learned peak 0.25 came along

    // An undecodable or foreign state is ignored: the plug-in keeps its defaults.
    for (const std::string& bad :
         std::vector<std::string>{"AB=C", "////", encode_state_b64(std::vector<std::uint8_t>{1})}) {
        slot.state_plist_b64 = bad;
        auto third = make(slot);
        ASSERT_TRUE(third);
        std::vector<float> x(64, 0.1f), y(64, 0.1f);
        ASSERT_EQ(third->process(x, y, 48000), 0);
        EXPECT_NEAR(x[10], 0.1f, 1e-6f) << bad;
    }
}

// A saved slot keeps the codes it was saved with; when the plug-in's package
// later spells its maker differently, the listed codes differ, but the saved
// state still names the plug-in's URI, and that finds it.
TEST(au, instance_of_a_saved_slot_is_found_by_the_uri_its_state_names) {
    auto slot = slot_for(kAmp, 11);
    auto first = make(slot);
    ASSERT_TRUE(first);
    set_parameter(first->handle, "gain", -6.0206f);
    const auto text = capture_state_b64(first->handle);
    ASSERT_TRUE(text);

    settings::AuPluginSlot saved = slot;
    saved.component_manufacturer ^= 0x01010101;  // the codes of an older maker name
    {
        auto created = AuInstance::create(saved, 48000);
        ASSERT_FALSE(created) << "without a state only the codes can find it";
        EXPECT_EQ(created.error().reason(), AuLoadFailure::NotInstalled);
    }
    saved.state_plist_b64 = *text;
    auto found = make(saved);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->matches(saved));
    std::vector<float> l(256, 0.4f), r(256, 0.4f);
    ASSERT_EQ(found->process(l, r, 48000), 0);
    EXPECT_NEAR(l[100], 0.2f, 1e-4f);  // the saved gain came along
}

TEST(au, instance_sync_state_applies_a_new_revision_once) {
    auto slot = slot_for(kAmp, 6);
    auto amp = make(slot);
    ASSERT_TRUE(amp);
    set_parameter(amp->handle, "gain", 12.0f);
    const auto loud = capture_state_b64(amp->handle);
    set_parameter(amp->handle, "gain", 0.0f);

    slot.state_plist_b64 = loud;
    amp->sync_state(slot);  // same revision: nothing happens
    EXPECT_EQ(quillet_au_get_parameter(amp->handle, parameter_index(amp->handle, "gain")), 0.0f);
    slot.state_revision = 1;
    amp->sync_state(slot);
    EXPECT_EQ(quillet_au_get_parameter(amp->handle, parameter_index(amp->handle, "gain")), 12.0f);
    EXPECT_EQ(amp->applied_revision, 1u);

    // A bad text still counts as applied.
    slot.state_plist_b64 = "not base64!";
    slot.state_revision = 2;
    amp->sync_state(slot);
    EXPECT_EQ(amp->applied_revision, 2u);
}

TEST(au, offline_instance_switches_rate_itself_and_passes_through_while_busy) {
    auto probe = make(slot_for(kProbe, 7), 44100);
    ASSERT_TRUE(probe);
    set_parameter(probe->handle, "gain", 2.0f);
    std::vector<float> l(100, 0.1f), r(100, 0.1f);
    ASSERT_EQ(probe->process(l, r, 48000), 0);
    EXPECT_EQ(probe->sample_rate, 48000u);
    EXPECT_FLOAT_EQ(l[50], 0.2f);
    ASSERT_EQ(probe->process(l, r, 4000), 0);  // raised to 8000 Hz
    EXPECT_EQ(probe->sample_rate, 8000u);

    // While another thread holds the lock the block passes through untouched.
    std::fill(l.begin(), l.end(), 0.1f);
    {
        std::unique_lock held(probe->lock);
        std::thread([&] { EXPECT_EQ(probe->process(l, r, 8000), 0); }).join();
    }
    EXPECT_FLOAT_EQ(l[50], 0.1f);

    // After destruction processing passes audio through.
    probe->destroy();
    EXPECT_EQ(probe->handle, nullptr);
    ASSERT_EQ(probe->process(l, r, 8000), 0);
    EXPECT_FLOAT_EQ(l[50], 0.1f);
}

TEST(au, instance_preset_selection_takes_effect) {
    auto probe = make(slot_for(kProbe, 8));
    ASSERT_TRUE(probe);
    int doubled = -1;
    for (const auto& p : probe->presets) {
        if (p.name == "Double")
            doubled = p.number;
    }
    ASSERT_GE(doubled, 0);
    // Selection waits for the instance's lock, so it never overlaps a render.
    std::atomic<bool> selected{false};
    std::thread selector;
    {
        std::unique_lock held(probe->lock);
        selector = std::thread([&] { selected = probe->select_preset(doubled); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(selected.load());
    }
    selector.join();
    EXPECT_TRUE(selected.load());
    EXPECT_FALSE(probe->select_preset(4242));
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    ASSERT_EQ(probe->process(l, r, 48000), 0);
    EXPECT_FLOAT_EQ(l[5], 0.2f);
    EXPECT_EQ(quillet_au_take_state_dirty(probe->handle), 1);
}

}  // namespace
}  // namespace quillet::au
