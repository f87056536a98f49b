// The clip renderer and the mix rules shared by playback and export.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "project_file_fixtures.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/mix_rules.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

namespace {

// A stereo asset whose left channel is 1, 2, 3, ... and right channel the negative.
AssetRef ramp_asset(std::uint64_t frames) {
    std::vector<float> l(frames), r(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        // Each value is its source frame plus one, so a rendered value names the frame it came
        // from, and 0 can only mean silence.
        l[i] = static_cast<float>(i + 1);
        r[i] = -static_cast<float>(i + 1);
    }
    return *Asset::from_stereo_samples("ramp", 48000, l, r);
}

// A constant one-channel asset.
AssetRef mono_asset(std::uint64_t frames, float value) {
    auto writer = SampleFileWriter::create();
    std::vector<float> s(frames, value);
    EXPECT_TRUE(writer->write(s));
    // The asset has one channel, so the renderer has to feed it to both sides.
    return *Asset::from_temp_file("mono", std::nullopt, 48000, 1, frames,
                                  *std::move(*writer).finish());
}

// Gain, fades and mute stay at the Clip defaults unless a case sets them.
Clip render_clip(AssetRef asset, std::uint64_t start, std::uint64_t length,
                 std::uint64_t offset = 0) {
    Clip c;
    c.asset = std::move(asset);
    c.timeline_start = start;
    c.length = length;
    c.source_offset = offset;
    return c;
}

struct Block {
    std::vector<float> left, right;
};

Block render(const std::vector<Clip>& clips, std::uint64_t start, std::size_t n) {
    // Both buffers start at 99, so any 0 in a result shows that render_clips writes every frame of
    // the block, not only those under a clip.
    Block b{std::vector<float>(n, 99.0f), std::vector<float>(n, 99.0f)};
    render_clips(clips, start, b.left, b.right);
    return b;
}

}  // namespace

TEST(ClipRender, PlacesClipsAndMapsChannels) {
    const AssetRef ramp = ramp_asset(100);
    const AssetRef mono = mono_asset(50, 0.25f);
    const AssetRef quad = pattern_asset("quad", 10, 4, 7);

    // A clip from frame 10, offset 5: timeline frame 12 plays asset frame 7.
    Block b = render({render_clip(ramp, 10, 20, 5)}, 8, 8);
    EXPECT_EQ(b.left, (std::vector<float>{0, 0, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(b.right, (std::vector<float>{0, 0, -6, -7, -8, -9, -10, -11}));

    // Mono on both sides; overlapping clips add; a muted clip and one outside
    // the block add nothing.
    Clip muted = render_clip(ramp, 0, 100);
    muted.muted = true;
    // The 0.25 mono clip covers the whole block; the two-frame ramp clip adds 1 and 2 at frames 2
    // and 3 (left) or -1 and -2 (right), giving 1.25 and -0.75. The muted clip and the clip at 6
    // add nothing.
    b = render({render_clip(mono, 0, 50), render_clip(ramp, 2, 2), muted, render_clip(ramp, 6, 10)},
               0, 6);
    EXPECT_EQ(b.left, (std::vector<float>{0.25f, 0.25f, 1.25f, 2.25f, 0.25f, 0.25f}));
    EXPECT_EQ(b.right, (std::vector<float>{0.25f, 0.25f, -0.75f, -1.75f, 0.25f, 0.25f}));

    // Of four channels the first two.
    b = render({render_clip(quad, 0, 10)}, 0, 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b.left[i], pattern_sample(7, 4 * i));
        EXPECT_EQ(b.right[i], pattern_sample(7, 4 * i + 1));
    }

    // Gain: -120 dB and below is silence, +6 dB is 10^0.3.
    Clip loud = render_clip(mono, 0, 50);
    loud.gain_db = 6.0f;
    Clip silent = render_clip(mono, 0, 50);
    silent.gain_db = -120.0f;
    // The -120 dB clip adds exactly zero, so left[0] is the +6 dB clip alone: 0.25 times 10^0.3.
    b = render({loud, silent}, 0, 2);
    EXPECT_FLOAT_EQ(b.left[0], 0.25f * std::pow(10.0f, 0.3f));
}

TEST(ClipRender, ClipsBeyondTheirAssetRenderSilence) {
    const AssetRef ramp = ramp_asset(100);
    // The clip asks for 20 frames from offset 90: 10 exist.
    Block b = render({render_clip(ramp, 0, 20, 90)}, 5, 10);
    EXPECT_EQ(b.left, (std::vector<float>{96, 97, 98, 99, 100, 0, 0, 0, 0, 0}));

    // Offsets and lengths from a file may make sums wrap: nothing is read out of
    // bounds and the block is silent.
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // These cases are an offset plus length that wraps, an offset of kMax, a start plus length
    // that wraps, and an offset equal to the asset's length. Each must render silence for the 16
    // frames from 0.
    for (const Clip& c : {render_clip(ramp, 0, kMax, kMax - 2), render_clip(ramp, 10, kMax, kMax),
                          render_clip(ramp, kMax - 3, kMax, 0), render_clip(ramp, 0, 5, 100)}) {
        b = render({c}, 0, 16);
        EXPECT_EQ(b.left, std::vector<float>(16, 0.0f));
    }
    // A clip starting near the end of the timeline still renders where it is.
    b = render({render_clip(ramp, kMax - 3, kMax, 0)}, kMax - 4, 4);
    EXPECT_EQ(b.left, (std::vector<float>{0, 1, 2, 3}));
}

TEST(ClipRender, FadesFollowTheRaisedCosine) {
    const AssetRef one = mono_asset(1000, 1.0f);
    Clip c = render_clip(one, 100, 20);
    c.fade_in_frames = 4;
    c.fade_out_frames = 4;
    c.gain_db = -6.0f;
    const float g = std::pow(10.0f, -0.3f);
    const Block b = render({c}, 100, 20);
    // The gain is 0.5 - 0.5 cos(pi k / 4) for the k-th frame of a 4-frame fade, from 0 through
    // 0.1464 and 0.5 to 1 at k = 4, scaled by the -6 dB gain g.
    const float in[] = {0.0f, 0.1464466f, 0.5f, 0.8535534f, 1.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(b.left[i], in[i] * g, 1e-6f) << i;
    EXPECT_EQ(b.left[0], 0.0f);
    EXPECT_EQ(b.left[10], g);
    // The last four frames have 3, 2, 1 ... frames left: 0.8536, 0.5, 0.1464;
    // the very last is not silent.
    EXPECT_EQ(b.left[16], g);
    EXPECT_NEAR(b.left[17], 0.8535534f * g, 1e-6f);
    EXPECT_NEAR(b.left[18], 0.5f * g, 1e-6f);
    EXPECT_NEAR(b.left[19], 0.1464466f * g, 1e-6f);
    EXPECT_GT(b.left[19], 0.0f);

    // Fades longer than the clip cover all of it, both at once.
    Clip tiny = render_clip(one, 0, 3);
    tiny.fade_in_frames = 10;
    tiny.fade_out_frames = 10;
    const Block t = render({tiny}, 0, 3);
    EXPECT_EQ(t.left[0], 0.0f);
    const float f1 = (0.5f - 0.5f * std::cos(0.1f * std::numbers::pi_v<float>)) *
                     (0.5f - 0.5f * std::cos(0.2f * std::numbers::pi_v<float>));
    EXPECT_NEAR(t.left[1], f1, 1e-6f);
}

TEST(ClipRender, BlockSizeDoesNotChangeTheResult) {
    const AssetRef a = pattern_asset("a", 30'000, 2, 1);
    const AssetRef m = pattern_asset("m", 9'000, 1, 2);
    std::vector<Clip> clips = {render_clip(a, 100, 20'000, 50), render_clip(m, 5'000, 9'000),
                               render_clip(a, 12'000, 30'000, 0)};
    clips[0].fade_in_frames = 3'000;
    clips[0].fade_out_frames = 7'000;
    clips[1].fade_out_frames = 20'000;
    clips[1].gain_db = -3.0f;
    clips[2].fade_in_frames = 1;
    const Block whole = render(clips, 0, 45'000);
    // The renders must be bit-identical (ASSERT_EQ, not a tolerance) for blocks of 1, 7, 512 and
    // 4096, so each frame's fade and gain may depend only on its timeline frame, not on where a
    // block starts.
    for (std::size_t block : {1u, 7u, 512u, 4096u}) {
        for (std::uint64_t start = 0; start < 45'000; start += block) {
            const std::size_t n = std::min<std::size_t>(block, 45'000 - start);
            const Block part = render(clips, start, n);
            for (std::size_t j = 0; j < n; ++j) {
                ASSERT_EQ(part.left[j], whole.left[start + j]) << block << " " << start + j;
                ASSERT_EQ(part.right[j], whole.right[start + j]) << block << " " << start + j;
            }
        }
    }
}

TEST(MixRules, VolumeAutomation) {
    const std::vector<AutomationPoint> pts = {
        {1000, -6.0f}, {2000, 0.0f}, {3000, -60.0f}, {3001, 20.0f}};
    struct Case {
        std::uint64_t frame;
        float db;
    };
    // Before the first point the first value holds, and after the last the last value holds. In
    // between the dB value is interpolated linearly, so 1500 gives -3 and 2500 gives -30 (halfway
    // from 0 to -60).
    for (const Case c : {Case{0, -6.0f}, Case{1000, -6.0f}, Case{1500, -3.0f}, Case{2000, 0.0f},
                         Case{2500, -30.0f}, Case{3000, -60.0f}, Case{9000, 20.0f}}) {
        EXPECT_FLOAT_EQ(automation_gain_db(pts, c.frame), c.db) << c.frame;
    }
    // -60 dB and -59.5 dB both give a factor of exactly 0, while -59.4 does not; +20 gives the
    // same factor as +12.
    EXPECT_EQ(automation_factor(-60.0f), 0.0f);
    EXPECT_EQ(automation_factor(-59.5f), 0.0f);
    EXPECT_GT(automation_factor(-59.4f), 0.0f);
    EXPECT_EQ(automation_factor(20.0f), automation_factor(12.0f));
    EXPECT_FLOAT_EQ(automation_factor(-6.0f), std::pow(10.0f, -0.3f));

    // The block form is the point form at every frame, whatever the block.
    for (std::uint64_t first : {0u, 990u, 1999u, 2999u, 3001u}) {
        std::vector<float> l(1500, 1.0f), r(1500, -2.0f);
        apply_volume_automation(pts, first, l.data(), r.data(), l.size());
        for (std::size_t j = 0; j < l.size(); ++j) {
            const float f = automation_factor(automation_gain_db(pts, first + j));
            ASSERT_EQ(l[j], f) << first + j;
            ASSERT_EQ(r[j], -2.0f * f) << first + j;
        }
    }
    std::vector<float> l(4, 1.0f), r(4, 1.0f);
    // With no points the samples are left as they are.
    apply_volume_automation({}, 0, l.data(), r.data(), 4);
    EXPECT_EQ(l, std::vector<float>(4, 1.0f));
}

TEST(MixRules, GainPanAndSoftClip) {
    // Pan -1 is hard left; pan 3 gives the same result as hard right.
    const StereoGains hard_left = track_gains(0.0f, -1.0f);
    EXPECT_EQ(hard_left.left, 1.0f);
    EXPECT_NEAR(hard_left.right, 0.0f, 1e-7f);
    const StereoGains hard_right = track_gains(0.0f, 3.0f);
    EXPECT_NEAR(hard_right.left, 0.0f, 1e-7f);
    EXPECT_EQ(hard_right.right, 1.0f);
    // At pan 0.5 the right side keeps the full -6 dB gain and the left side is scaled by
    // cos(pi/4).
    const StereoGains half = track_gains(-6.0f, 0.5f);
    const float g = std::pow(10.0f, -0.3f);
    EXPECT_FLOAT_EQ(half.left, g * std::cos(0.25f * std::numbers::pi_v<float>));
    EXPECT_EQ(half.right, g);
    EXPECT_EQ(track_gains(-120.0f, 0.0f).left, 0.0f);

    // Values beyond plus or minus 1 clamp, and infinity clamps to 1. Values up to 0.995 pass
    // through unchanged, 0.996 comes out a little lower, and NaN stays NaN.
    EXPECT_EQ(soft_clip(1.2f), 1.0f);
    EXPECT_EQ(soft_clip(-1.2f), -1.0f);
    EXPECT_EQ(soft_clip(0.995f), 0.995f);
    EXPECT_EQ(soft_clip(-0.5f), -0.5f);
    EXPECT_EQ(soft_clip(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_TRUE(std::isnan(soft_clip(std::nanf(""))));
    const float just_above = soft_clip(0.996f);
    EXPECT_GT(just_above, 0.995f);
    EXPECT_LT(just_above, 0.996f);
    // Stepping through 0.99 to 3 checks that the curve never exceeds 1 in magnitude.
    for (float x = 0.99f; x < 3.0f; x += 0.001f)
        ASSERT_LE(std::fabs(soft_clip(x)), 1.0f) << x;
}
