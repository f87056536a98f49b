// The offline mix and the stem render: tracks by hand against the render, solo
// and mute, delay compensation with automation, the master chain, parallel
// rendering and plug-in inserts that cannot be made.
#include <gtest/gtest.h>

#include <cmath>

#include "mix_fixtures.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/mix_rules.hpp"
#include "quillet/dsp/level.hpp"

using namespace quillet::core;
using namespace quillet::core::test;
namespace settings = quillet::settings;

namespace {

// The mix of tracks without effects, computed from the shared rules alone.
Stereo mix_by_hand(const Project& p, std::uint64_t start, std::uint64_t end) {
    const std::size_t n = end - start;
    Stereo out{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
    const bool any_solo =
        std::any_of(p.tracks.begin(), p.tracks.end(), [](const Track& t) { return t.solo; });
    for (const Track& t : p.tracks) {
        if (any_solo ? !t.solo : t.muted)
            continue;
        std::vector<float> l(n), r(n);
        render_clips(t.clips, start, l, r);
        apply_volume_automation(t.volume_automation, start, l.data(), r.data(), n);
        const StereoGains g = track_gains(t.gain_db, t.pan);
        for (std::size_t j = 0; j < n; ++j) {
            out.left[j] += g.left * l[j];
            out.right[j] += g.right * r[j];
        }
    }
    const float master = quillet::dsp::db_to_gain(p.master_gain_db);
    for (std::size_t j = 0; j < n; ++j) {
        out.left[j] = soft_clip(out.left[j] * master);
        out.right[j] = soft_clip(out.right[j] * master);
    }
    return out;
}

Project three_tracks() {
    Project p(48000);
    add_clip_track(p, pattern_asset("a", 20'000, 2, 1), 300);
    add_clip_track(p, pattern_asset("b", 9'000, 1, 2), 5'000);
    add_clip_track(p, pattern_asset("c", 30'000, 2, 3), 0);
    Track& a = p.tracks.edit(0);
    a.gain_db = -3.0f;
    a.pan = 0.4f;
    a.volume_automation = {{1000, -6.0f}, {8000, 6.0f}, {8001, -70.0f}, {12'000, 0.0f}};
    a.clips[0].fade_in_frames = 500;
    Track& c = p.tracks.edit(2);
    c.pan = -0.7f;
    c.clips[0].gain_db = 2.0f;
    p.master_gain_db = -1.0f;
    return p;
}

// Every effect of the strip and of the master bus switched on.
void enable_everything(Project& p) {
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        settings::TrackFxConfig& fx = p.tracks.edit(i).fx;
        fx.gate.enabled = true;
        fx.gate.threshold_db = -30.0f;
        fx.eq.enabled = true;
        fx.eq.low_gain_db = 3.0f;
        fx.eq.mid_gain_db = -4.0f;
        fx.deesser.enabled = true;
        fx.compressor.enabled = true;
        fx.delay.enabled = true;
        fx.delay.delay_ms = 30.0f + static_cast<float>(i);
        fx.reverb.enabled = true;
    }
    p.master_fx.eq.enabled = true;
    p.master_fx.eq.high_gain_db = 2.0f;
    p.master_fx.compressor.enabled = true;
    p.master_fx.limiter.enabled = true;
}

// A noise profile far below any signal: the reducer passes audio, late by its
// transform size.
settings::SharedNoiseProfile quiet_profile() {
    return std::make_shared<const settings::NoiseProfile>(
        settings::NoiseProfile{2048, 48000, std::vector<float>(1025, 1e-9f)});
}

}  // namespace

TEST(OfflineMix, TracksSoloAndMuteAsPlaybackDoes) {
    struct Case {
        const char* what;
        void (*setup)(Project&);
    };
    const Case cases[] = {
        {"all audible", [](Project&) {}},
        {"one muted", [](Project& p) { p.tracks.edit(1).muted = true; }},
        {"muted soloed track is heard alone",
         [](Project& p) {
             p.tracks.edit(1).muted = true;
             p.tracks.edit(1).solo = true;
         }},
        {"two soloed",
         [](Project& p) {
             p.tracks.edit(0).solo = true;
             p.tracks.edit(2).solo = true;
         }},
    };
    for (const Case& c : cases) {
        Project p = three_tracks();
        c.setup(p);
        const Stereo want = mix_by_hand(p, 700, 25'000);
        const Stereo got = render_mix(p, 700, 25'000);
        ASSERT_EQ(got.left, want.left) << c.what;
        ASSERT_EQ(got.right, want.right) << c.what;
    }
    // Soloing one track silences the others.
    Project p = three_tracks();
    p.tracks.edit(1).solo = true;
    const Stereo solo = render_mix(p, 0, 4'000);
    EXPECT_EQ(solo.left, std::vector<float>(4'000, 0.0f));
}

TEST(OfflineMix, MasterChainEndsInTheSoftClip) {
    Project p(48000);
    add_clip_track(p, stereo_asset(std::vector<float>(1000, 0.6f), std::vector<float>(1000, 0.3f)));
    p.master_gain_db = 20.0f * std::log10(2.0f);
    // The mono fold is for monitoring: an export stays stereo.
    p.master_fx.mono_monitor = true;
    p.tracks.edit(0).pan = 1.0f;
    Stereo out = render_mix(p, 0, 1000);
    EXPECT_NEAR(out.left[10], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out.right[10], 0.6f);  // 0.3 x 2
    p.tracks.edit(0).pan = 0.0f;
    out = render_mix(p, 0, 1000);
    EXPECT_EQ(out.left[10], 1.0f);  // 1.2 clipped
    EXPECT_FLOAT_EQ(out.right[10], 0.6f);

    // The limiter's look-ahead is rendered ahead and dropped: an impulse stays
    // on its frame.
    Project q(48000);
    add_clip_track(q, impulse_asset(20'000, {{5'000, 0.5f}}));
    q.master_fx.limiter.enabled = true;
    MixRenderContext context(q, 20'000);
    EXPECT_EQ(context.preroll(), context.master_bus.limiter.latency_frames());
    EXPECT_GT(context.preroll(), 5u);
    const Stereo limited = render_mix(q, 0, 20'000);
    EXPECT_EQ(peak_index(limited.left), 5'000u);
    EXPECT_NEAR(limited.left[5'000], 0.5f, 1e-3f);
}

TEST(OfflineMix, DelayCompensationLinesUpTracksAndAutomation) {
    Project p(48000);
    p.noise_profile = quiet_profile();
    // Track 0 goes through the noise reducer (2048 frames late), track 1 not;
    // each is panned to its own side.
    const auto impulses = impulse_asset(48'000, {{10'000, 0.5f}, {19'990, 0.4f}, {20'010, 0.3f}});
    add_clip_track(p, impulses);
    add_clip_track(p, impulses);
    Track& noisy = p.tracks.edit(0);
    noisy.fx.noise_reduction.enabled = true;
    noisy.pan = -1.0f;
    // The automation silences this track after frame 20000 of its own audio.
    noisy.volume_automation = {{20'000, 0.0f}, {20'001, -60.0f}};
    p.tracks.edit(1).pan = 1.0f;

    MixRenderContext context(p, 48'000);
    ASSERT_EQ(context.chains[0]->latency, 2048u);
    EXPECT_EQ(context.chains[1]->latency, 0u);
    EXPECT_EQ(context.chains[1]->pdc.delay(), 2048u);
    EXPECT_EQ(context.preroll(), 2048u);
    EXPECT_EQ(context.automation_offset, 2048u);

    const Stereo out = render_mix(p, 0, 48'000);
    EXPECT_EQ(peak_index(out.left), 10'000u);
    EXPECT_EQ(peak_index(out.right), 10'000u);
    EXPECT_GT(std::fabs(out.left[19'990]), 0.2f);
    EXPECT_LT(std::fabs(out.left[20'010]), 1e-3f);
    EXPECT_GT(std::fabs(out.right[20'010]), 0.2f);

    // The stem has no compensation: the reducer's delay shows.
    const Stereo stem = render_stem(p, 0, 48'000);
    EXPECT_EQ(peak_index(stem.left), 10'000u + 2048u);
    EXPECT_LT(std::fabs(stem.right[12'048]), 1e-6f);
}

TEST(OfflineMix, ThreadsAndRequestSizesDoNotChangeTheSamples) {
    Project p(48000);
    for (std::uint32_t i = 0; i < 6; ++i) {
        add_clip_track(p, pattern_asset("t", 40'000, i % 2 == 0 ? 2 : 1, 10 + i), i * 1000);
        p.tracks.edit(i).gain_db = -6.0f;
        p.tracks.edit(i).pan = -0.5f + 0.2f * static_cast<float>(i);
    }
    p.tracks.edit(3).volume_automation = {{0, -12.0f}, {30'000, 3.0f}};
    p.noise_profile = quiet_profile();
    p.tracks.edit(4).fx.noise_reduction.enabled = true;
    enable_everything(p);
    const Stereo serial = render_mix(p, 2'000, 50'000, false);
    const Stereo parallel = render_mix(p, 2'000, 50'000, true);
    EXPECT_EQ(serial.left, parallel.left);
    EXPECT_EQ(serial.right, parallel.right);
    // Requests of any size, straddling the stretches rendered ahead.
    for (std::size_t block : {777u, 1u << 15, 100'000u}) {
        const Stereo odd = render_mix(p, 2'000, 50'000, true, block);
        ASSERT_EQ(odd.left, serial.left) << block;
        ASSERT_EQ(odd.right, serial.right) << block;
    }
    // Effects ran: the result is not the dry mix.
    EXPECT_NE(serial.left, mix_by_hand(p, 2'000, 50'000).left);
}

TEST(OfflineMix, StemAppliesGainPanAutomationAndClip) {
    Project p(48000);
    add_clip_track(p, stereo_asset(std::vector<float>(3000, 0.5f), std::vector<float>(3000, 0.9f)),
                   100);
    Track& t = p.tracks.edit(0);
    t.gain_db = 6.0f;
    t.pan = -0.5f;
    t.volume_automation = {{1000, 0.0f}, {2000, -60.0f}};
    // A later track may be muted or soloed: a stem renders its track regardless.
    t.muted = true;
    const Stereo stem = render_stem(p, 0, 3'200);
    const StereoGains g = track_gains(6.0f, -0.5f);
    EXPECT_EQ(stem.left[50], 0.0f);
    EXPECT_EQ(stem.left[500], soft_clip(0.5f * g.left));
    EXPECT_EQ(stem.right[500], soft_clip(0.9f * g.right));
    EXPECT_EQ(stem.right[1500],
              soft_clip(0.9f * automation_factor(automation_gain_db(t.volume_automation, 1500)) *
                        g.right));
    EXPECT_EQ(stem.left[2500], 0.0f);
    for (float x : stem.right)
        ASSERT_LE(std::fabs(x), 1.0f);
}

TEST(OfflineMix, InsertsThatCannotBeMadeAreLeftOut) {
    settings::AuPluginSlot missing;
    missing.id = 1;
    missing.component_type = settings::four_char_code("aufx");
    missing.component_subtype = settings::four_char_code("NoNe");
    missing.component_manufacturer = settings::four_char_code("Gone");
    missing.enabled = true;
    settings::AuPluginSlot bypassed = installed_slot("Steve Harris: Simple amplifier", 2);
    bypassed.enabled = false;
    const std::vector<settings::AuPluginSlot> slots = {missing, bypassed};
    OfflineInserts inserts = create_offline_inserts(slots, 48000);
    EXPECT_TRUE(inserts.empty());

    // The mix renders without them.
    Project p = three_tracks();
    p.tracks.edit(0).fx.au_plugins = slots;
    p.master_fx.au_plugins = {missing};
    EXPECT_EQ(render_mix(p, 0, 10'000).left, mix_by_hand(p, 0, 10'000).left);
}
