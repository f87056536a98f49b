// Offline effects: the transforms on synthetic buffers, the clip rebuild, the
// noise reducer's alignment and refusal, and all-or-nothing failures.
#include "quillet/core/offline_effect.hpp"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/dsp/loudness.hpp"
#include "selection_fixtures.hpp"

namespace quillet::core {
namespace {

using test::add_named_track;
using test::asset_channel;
using test::clip_of;
using test::stereo_asset;

std::vector<float> white_noise(std::size_t n, float amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> out(n);
    for (float& s : out)
        s = u(rng);
    return out;
}

float peak_of(const std::vector<float>& a, const std::vector<float>& b) {
    float p = 0.0f;
    for (float s : a)
        p = std::max(p, std::fabs(s));
    for (float s : b)
        p = std::max(p, std::fabs(s));
    return p;
}

TEST(OfflineEffect, TransformsOnSyntheticBuffers) {
    struct Case {
        const char* name;
        Effect effect;
        std::vector<float> in;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"amplify -120 dB writes silence", {Effect::Amplify{-120.0f}}, {0.5f, -0.25f}, {0, 0}},
        {"amplify +20 dB multiplies by 10",
         {Effect::Amplify{20.0f}},
         {0.01f, -0.02f},
         {0.1f, -0.2f}},
        {"peak normalise of silence", {Effect::PeakNormalize{-1.0f}}, {0, 0, 0}, {0, 0, 0}},
        {"peak 0.5 to -6.0206 dB stays 0.5",
         {Effect::PeakNormalize{-6.0206f}},
         {0.5f, -0.25f},
         {0.5f, -0.25f}},
        {"one-frame fade in gives silence", {Effect::FadeIn{FadeCurve::Linear}}, {0.7f}, {0.0f}},
        {"one-frame fade out leaves it", {Effect::FadeOut{FadeCurve::EqualPower}}, {0.7f}, {0.7f}},
        {"linear fade in", {Effect::FadeIn{FadeCurve::Linear}}, {1, 1, 1}, {0.0f, 0.5f, 1.0f}},
        {"s-curve fade out", {Effect::FadeOut{FadeCurve::SCurve}}, {1, 1, 1}, {1.0f, 0.5f, 0.0f}},
        {"reverse of an odd length keeps the middle",
         {Effect::Reverse{}},
         {1, 2, 3, 4, 5},
         {5, 4, 3, 2, 1}},
        {"invert", {Effect::Invert{}}, {0.5f, -0.25f}, {-0.5f, 0.25f}},
        {"silence", {Effect::Silence{}}, {0.5f, -0.25f}, {0, 0}},
        {"dc offset", {Effect::RemoveDcOffset{}}, {1.0f, 3.0f}, {-1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        std::vector<float> left = c.in;
        std::vector<float> right = c.in;
        transform_range(c.effect, left, right, 48000);
        ASSERT_EQ(left.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < left.size(); ++i) {
            EXPECT_NEAR(left[i], c.expected[i], 1e-5f) << c.name << " frame " << i;
            EXPECT_NEAR(right[i], c.expected[i], 1e-5f) << c.name << " frame " << i;
        }
    }
}

TEST(OfflineEffect, LoudnessNormalizeLimitsAndCeiling) {
    const std::uint32_t rate = 48000;
    // A very quiet range (about -95 LUFS) is left alone.
    {
        std::vector<float> l = white_noise(rate * 2, 0.00003f, 1);
        std::vector<float> r = l;
        const std::vector<float> before = l;
        ASSERT_LT(dsp::analyze_loudness(l, r, rate).integrated_lufs, -90.0f);
        transform_range({Effect::LoudnessNormalize{-14.0f, -1.0f}}, l, r, rate);
        EXPECT_EQ(l, before);
    }
    // Noise to -16 LUFS measures -16 within 0.05 LU.
    {
        std::vector<float> l = white_noise(rate * 3, 0.05f, 2);
        std::vector<float> r = white_noise(rate * 3, 0.05f, 3);
        transform_range({Effect::LoudnessNormalize{-16.0f, -1.0f}}, l, r, rate);
        EXPECT_NEAR(dsp::analyze_loudness(l, r, rate).integrated_lufs, -16.0f, 0.05f);
        // libebur128 implements the standard's own pre-filter; ours reads
        // broadband material a little lower, by design (0.03 to 0.5 LU).
        ebur128_state* st = ebur128_init(2, rate, EBUR128_MODE_I);
        std::vector<float> interleaved(l.size() * 2);
        for (std::size_t i = 0; i < l.size(); ++i) {
            interleaved[2 * i] = l[i];
            interleaved[2 * i + 1] = r[i];
        }
        ASSERT_EQ(ebur128_add_frames_float(st, interleaved.data(), l.size()), EBUR128_SUCCESS);
        double oracle = 0.0;
        ebur128_loudness_global(st, &oracle);
        ebur128_destroy(&st);
        EXPECT_GE(oracle - (-16.0), 0.03 - 0.05);
        EXPECT_LE(oracle - (-16.0), 0.50 + 0.05);
        EXPECT_LE(peak_of(l, r), std::pow(10.0f, -1.0f / 20.0f) + 1e-6f);
    }
    // A gain above +48 dB is held at +48 dB; the ceiling's knee only scales
    // what stays within 0.88 of the ceiling, and nothing passes the ceiling.
    {
        std::vector<float> l = white_noise(rate * 2, 0.0003f, 4);
        std::vector<float> r = l;
        const std::vector<float> before = l;
        const float measured = dsp::analyze_loudness(l, r, rate).integrated_lufs;
        ASSERT_GT(measured, -90.0f);
        ASSERT_LT(measured, -6.0f - 48.0f - 1.0f);
        transform_range({Effect::LoudnessNormalize{-6.0f, -6.0f}}, l, r, rate);
        const float g = std::pow(10.0f, 48.0f / 20.0f);
        const float c = std::pow(10.0f, -6.0f / 20.0f);
        for (std::size_t i = 0; i < l.size(); ++i) {
            const float y = before[i] * g;
            if (std::fabs(y) <= 0.88f * c) {
                ASSERT_NEAR(l[i], y, 1e-5f) << i;
            } else {
                ASSERT_LE(std::fabs(l[i]), c) << i;
                ASSERT_GT(std::fabs(l[i]), 0.88f * c) << i;
            }
        }
    }
}

TEST(OfflineEffect, DcRemovalSumsLongRangesExactly) {
    // Past 2^24 samples a single-precision sum stops growing.
    const std::size_t n = (std::size_t{1} << 24) + 4096;
    std::vector<float> left(n, 0.25f);
    std::vector<float> right(n, -0.125f);
    transform_range({Effect::RemoveDcOffset{}}, left, right, 48000);
    double sum_l = 0.0, sum_r = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum_l += left[i];
        sum_r += right[i];
    }
    EXPECT_LT(std::fabs(sum_l / static_cast<double>(n)), 1e-6);
    EXPECT_LT(std::fabs(sum_r / static_cast<double>(n)), 1e-6);
}

std::vector<float> ramp(std::size_t n, float step = 0.001f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(i % 500) * step;
    return v;
}

TEST(OfflineEffect, ClipRebuildAroundTheRange) {
    Project p(48000);
    const AssetRef a = stereo_asset(ramp(1000));
    // Track 1: one clip across both ends of [200, 600), fades that the parts
    // must limit. Track 2: a muted clip inside the range and an unmuted one
    // overlapping its end.
    Clip across = clip_of(a, 100, 800);
    across.fade_in_frames = 50;
    across.fade_out_frames = 300;
    const std::uint64_t across_id = across.id;
    const std::uint64_t t1 = add_named_track(p, "One", {across});
    Clip muted = clip_of(a, 250, 100);
    muted.muted = true;
    Clip open = clip_of(a, 500, 300);
    const std::uint64_t t2 = add_named_track(p, "Two", {muted, open});
    p.selection = Selection{std::nullopt, 200, 600};

    ASSERT_TRUE(apply_offline_effect(p, {Effect::Invert{}}));
    const Track& one = *p.tracks.find(t1);
    ASSERT_EQ(one.clips.size(), 3u);
    // Head: same id, cut at the range start, its fade-in kept and no fade at
    // the cut (the new clip carries on from there).
    EXPECT_EQ(one.clips[0].id, across_id);
    EXPECT_EQ(one.clips[0].timeline_start, 100u);
    EXPECT_EQ(one.clips[0].length, 100u);
    EXPECT_EQ(one.clips[0].fade_out_frames, 0u);
    EXPECT_EQ(one.clips[0].fade_in_frames, 50u);
    // The new clip: the range, gain 0 dB, no fades, "{track} (FX)".
    EXPECT_EQ(one.clips[1].timeline_start, 200u);
    EXPECT_EQ(one.clips[1].length, 400u);
    EXPECT_EQ(one.clips[1].name, "One (FX)");
    EXPECT_EQ(one.clips[1].gain_db, 0.0f);
    EXPECT_EQ(one.clips[1].fade_in_frames, 0u);
    // Tail: new id, skips the range in its source.
    EXPECT_NE(one.clips[2].id, across_id);
    EXPECT_EQ(one.clips[2].timeline_start, 600u);
    EXPECT_EQ(one.clips[2].source_offset, 500u);
    EXPECT_EQ(one.clips[2].length, 300u);
    EXPECT_EQ(one.clips[2].fade_out_frames, 300u);
    EXPECT_EQ(one.clips[2].fade_in_frames, 0u);

    const Track& two = *p.tracks.find(t2);
    ASSERT_EQ(two.clips.size(), 2u);
    // The muted clip is gone; the new clip holds only the unmuted sound:
    // silence up to 500, then the inverted source.
    const Clip& fresh = two.clips[0];
    EXPECT_EQ(fresh.timeline_start, 200u);
    const std::vector<float> l = asset_channel(*fresh.asset, 0);
    ASSERT_EQ(l.size(), 400u);
    EXPECT_EQ(l[100], 0.0f);
    EXPECT_FLOAT_EQ(l[350], -ramp(1000)[50]);
    EXPECT_EQ(two.clips[1].timeline_start, 600u);
    EXPECT_EQ(two.clips[1].source_offset, 100u);

    // One undo entry brings both tracks back.
    ASSERT_TRUE(p.undo());
    EXPECT_EQ(p.tracks.find(t1)->clips.size(), 1u);
    EXPECT_EQ(p.tracks.find(t2)->clips.size(), 2u);
}

TEST(OfflineEffect, OneTrackScopeAndEmptySelection) {
    Project p(48000);
    const AssetRef a = stereo_asset(ramp(1000));
    const std::uint64_t t1 = add_named_track(p, "One", {clip_of(a, 0)});
    const std::uint64_t t2 = add_named_track(p, "Two", {clip_of(a, 0)});
    p.selection = Selection{t2, 100, 200};
    ASSERT_TRUE(apply_offline_effect(p, {Effect::Silence{}}));
    EXPECT_EQ(p.tracks.find(t1)->clips.size(), 1u);
    EXPECT_EQ(p.tracks.find(t2)->clips.size(), 3u);

    // A selection over empty space still makes one undo entry.
    const std::size_t undo_before = p.undo_stack.size();
    const std::uint64_t revision = p.revision;
    p.selection = Selection{std::nullopt, 5000, 6000};
    ASSERT_TRUE(apply_offline_effect(p, {Effect::Silence{}}));
    EXPECT_EQ(p.undo_stack.size(), undo_before + 1);
    EXPECT_EQ(p.revision, revision + 1);

    // Without a selection and without audio: "no frames", nothing changes.
    Project empty(48000);
    const auto refused = apply_offline_effect(empty, {Effect::Silence{}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), CoreErrorKind::NoFrames);
    EXPECT_TRUE(empty.undo_stack.empty());
}

TEST(OfflineEffect, NoiseReductionIsAlignedAndRefusesProfilesThatDoNotFit) {
    const std::size_t n = 12000;
    std::vector<float> in = white_noise(n, 0.3f, 7);
    settings::NoiseProfile zero_floor;
    zero_floor.fft_size = 2048;
    zero_floor.bin_floor.assign(1025, 0.0f);
    settings::NoiseReductionConfig config;
    config.reduction_db = 12.0f;

    // All-zero floors: every bin clearly exceeds them, so the audio comes back
    // (within the overlap-add's rounding) and unshifted.
    {
        const Effect e{Effect::NoiseReduction{zero_floor, config}};
        const std::size_t pad = effect_padding(e);
        EXPECT_EQ(pad, 2048u);
        std::vector<float> l(n + pad, 0.0f), r(n + pad, 0.0f);
        std::copy(in.begin(), in.end(), l.begin());
        std::copy(in.begin(), in.end(), r.begin());
        transform_range(e, l, r, 48000);
        double err = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            err = std::max(err, static_cast<double>(std::fabs(l[pad + i] - in[i])));
        EXPECT_LT(err, 1e-3);
    }
    // A reduction of 0: no padding, the audio untouched.
    {
        settings::NoiseReductionConfig off = config;
        off.reduction_db = 0.0f;
        const Effect e{Effect::NoiseReduction{zero_floor, off}};
        EXPECT_EQ(effect_padding(e), 0u);
        std::vector<float> l = in, r = in;
        transform_range(e, l, r, 48000);
        EXPECT_EQ(l, in);
    }
    // A profile of another size is refused with the project and both stacks
    // as they were.
    {
        Project p(48000);
        add_named_track(p, "One", {clip_of(stereo_asset(in), 0)});
        ASSERT_TRUE(apply_offline_effect(p, {Effect::Invert{}}));
        ASSERT_TRUE(p.undo());
        settings::NoiseProfile wrong = zero_floor;
        wrong.bin_floor.resize(513);
        EXPECT_FALSE(noise_profile_fits(wrong));
        const std::size_t undo = p.undo_stack.size();
        const std::size_t redo = p.redo_stack.size();
        const std::uint64_t revision = p.revision;
        EXPECT_FALSE(apply_offline_effect(p, {Effect::NoiseReduction{wrong, config}}));
        EXPECT_EQ(p.undo_stack.size(), undo);
        EXPECT_EQ(p.redo_stack.size(), redo);
        EXPECT_EQ(p.revision, revision);
        EXPECT_EQ(p.tracks[0].clips.size(), 1u);
    }
}

TEST(OfflineEffect, AFailedTrackLeavesProjectAndHistoryAsTheyWere) {
    Project p(48000);
    const AssetRef a = stereo_asset(ramp(1000));
    for (const char* name : {"One", "Two", "Three"})
        add_named_track(p, name, {clip_of(a, 0)});
    // Undo and redo stacks that must survive.
    ASSERT_TRUE(apply_offline_effect(p, {Effect::Invert{}}));
    ASSERT_TRUE(apply_offline_effect(p, {Effect::Invert{}}));
    ASSERT_TRUE(p.undo());
    const std::size_t undo = p.undo_stack.size();
    const std::size_t redo = p.redo_stack.size();
    const std::uint64_t revision = p.revision;
    const bool dirty = p.dirty;
    std::vector<std::uint64_t> clip_ids;
    for (std::size_t i = 0; i < p.tracks.size(); ++i)
        clip_ids.push_back(p.tracks[i].clips.front().id);

    const EffectAssetWriter failing_second = [](std::string name, std::uint32_t rate,
                                                std::span<const float> l,
                                                std::span<const float> r) -> CoreResult<AssetRef> {
        if (name == "Two (FX)")
            return tl::unexpected(CoreError::io_errno(ENOSPC));
        return Asset::from_stereo_samples(std::move(name), rate, l, r);
    };
    const auto result = apply_offline_effect(p, {Effect::Amplify{6.0f}}, failing_second);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CoreError::io_errno(ENOSPC));
    EXPECT_EQ(p.undo_stack.size(), undo);
    EXPECT_EQ(p.redo_stack.size(), redo);
    EXPECT_EQ(p.revision, revision);
    EXPECT_EQ(p.dirty, dirty);
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        ASSERT_EQ(p.tracks[i].clips.size(), 1u);
        EXPECT_EQ(p.tracks[i].clips.front().id, clip_ids[i]);
    }
}

}  // namespace
}  // namespace quillet::core
