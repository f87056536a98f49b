/*
 * Checks that default construction gives the new-track and new-project settings values, and that a
 * cloned list of plug-in slots stays unchanged when its source changes afterwards.
 */
#include <gtest/gtest.h>

#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/noise_profile.hpp"

using namespace quillet::settings;

TEST(SettingsDefaults, NewTrackDelayAndReverb) {
    const TrackFxConfig fx = TrackFxConfig::defaults();
    EXPECT_FALSE(fx.delay.enabled);
    EXPECT_FLOAT_EQ(fx.delay.delay_ms, 320.0f);
    EXPECT_FLOAT_EQ(fx.delay.feedback, 0.35f);
    EXPECT_FLOAT_EQ(fx.delay.mix, 0.22f);
    EXPECT_TRUE(fx.delay.ping_pong);
    EXPECT_FLOAT_EQ(fx.delay.tone_hz, 6500.0f);
    EXPECT_FALSE(fx.reverb.enabled);
    EXPECT_FLOAT_EQ(fx.reverb.room_size, 0.58f);
    EXPECT_FLOAT_EQ(fx.reverb.damping, 0.45f);
    EXPECT_FLOAT_EQ(fx.reverb.pre_delay_ms, 18.0f);
    EXPECT_FLOAT_EQ(fx.reverb.width, 0.85f);
    EXPECT_FLOAT_EQ(fx.reverb.mix, 0.22f);
    EXPECT_TRUE(fx.au_plugins.empty());
}

TEST(SettingsDefaults, NewProjectMasterBus) {
    const MasterBusConfig m = MasterBusConfig::defaults();
    EXPECT_FALSE(m.eq.enabled);
    EXPECT_FALSE(m.compressor.enabled);
    EXPECT_FALSE(m.limiter.enabled);
    EXPECT_FLOAT_EQ(m.limiter.ceiling_dbtp, -1.0f);
    EXPECT_FLOAT_EQ(m.limiter.release_ms, 80.0f);
    EXPECT_TRUE(m.limiter.auto_release);
    EXPECT_TRUE(m.au_plugins.empty());
    EXPECT_FALSE(m.mono_monitor);
}

TEST(SettingsDefaults, SlotCopiesAreDeep) {
    std::vector<AuPluginSlot> slots(1);
    slots[0].name = "Amp";
    slots[0].state_plist_b64 = "AAAA";
    // The copy is taken before the source is altered, so the later checks show that the copy
    // shares no name or state storage with it.
    auto copy = clone_au_plugin_slots(slots);
    slots[0].name = "changed";
    slots[0].state_plist_b64.reset();
    EXPECT_EQ(copy[0].name, "Amp");
    ASSERT_TRUE(copy[0].state_plist_b64.has_value());
    // Bytes pack high first: 'a' 0x61 << 24, 'u' 0x75 << 16, 'f' 0x66 << 8, 'x' 0x78 gives
    // 0x61756678.
    EXPECT_EQ(four_char_code("aufx"), 0x61756678u);
}
