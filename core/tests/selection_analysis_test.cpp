/*
 * Checks three analyses against references built here: selection loudness against a measurement of
 * a hand-built mix, noise-profile capture against a direct windowed transform, and a captured
 * profile's effect through a noise reducer. heard_mix rebuilds what a listener hears track by
 * track (solo over mute, scope, automation, gain, pan), so measure_loudness can be compared with
 * analyze_loudness on the same samples. frame_magnitude recomputes one spectrum bin by a plain
 * sum, and reduction_db sends fresh noise through a reducer. The tests also check revision, the
 * dirty flag and the undo stack, which shows which analyses count as edits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "quillet/core/clip_render.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/loudness.hpp"
#include "quillet/dsp/noise_reduction.hpp"
#include "quillet/testing/signals.hpp"
#include "selection_fixtures.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;
using quillet::testing::sine;
using quillet::testing::white_noise;

namespace {

// What a listener hears of the tracks' levels over [start, start + n), written
// out frame by frame: solo or mute, automation, gain, balance.
std::pair<std::vector<float>, std::vector<float>> heard_mix(const Project& p, TrackScope scope,
                                                            std::uint64_t start, std::size_t n) {
    // While any track is soloed, only soloed tracks are heard and mute is ignored; otherwise muted
    // tracks are dropped. A scope narrows this further to the one track whose id it holds.
    bool any_solo = false;
    for (const Track& t : p.tracks)
        any_solo = any_solo || t.solo;
    // l and r accumulate the mix; sl and sr are per-track buffers handed to render_clips for each
    // heard track before its levels are applied.
    std::vector<float> l(n, 0.0f), r(n, 0.0f), sl(n), sr(n);
    for (const Track& t : p.tracks) {
        if ((any_solo ? !t.solo : t.muted) || (scope && *scope != t.id))
            continue;
        render_clips(t.clips, start, sl, sr);
        const auto& pts = t.volume_automation;
        // A track without automation points keeps its rendered level, and the loop does not run.
        for (std::size_t i = 0; i < n && !pts.empty(); ++i) {
            const std::uint64_t f = start + i;
            // Frames at or after the last point take its gain, and frames before the first point
            // take the first point's gain. Frames between two points interpolate linearly in dB:
            // with points (0, -6) and (48000, 0), frame 24000 gets frac 0.5 and so -3 dB.
            float g = pts.back().gain_db;
            if (f < pts.front().frame) {
                g = pts.front().gain_db;
            } else {
                for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
                    if (pts[k].frame <= f && f < pts[k + 1].frame) {
                        const double frac = static_cast<double>(f - pts[k].frame) /
                                            static_cast<double>(pts[k + 1].frame - pts[k].frame);
                        g = pts[k].gain_db +
                            (pts[k + 1].gain_db - pts[k].gain_db) * static_cast<float>(frac);
                    }
                }
            }
            // Automation at or below -59.5 dB silences the frame, and anything above +12 dB counts
            // as +12. The +20 dB point at 90000 therefore gives a factor of 10^(12/20), about
            // 3.98.
            const float factor = g <= -59.5f ? 0.0f : std::pow(10.0f, std::min(g, 12.0f) / 20.0f);
            sl[i] *= factor;
            sr[i] *= factor;
        }
        // Track gain applies after automation; -120 dB or lower is treated as exact silence rather
        // than as a tiny factor.
        const float gain = t.gain_db <= -120.0f ? 0.0f : std::pow(10.0f, t.gain_db / 20.0f);
        const float pan = std::clamp(t.pan, -1.0f, 1.0f);
        // 1.5707964 is pi/2 in float. Panning only attenuates the opposite side, by a cosine law,
        // and never boosts. Pan 0.5 gives lf = cos(pi/4), about 0.707, with rf = 1. Pan -1 gives
        // rf of about zero, so the noise track is heard on the left only.
        const float lf = pan > 0 ? std::cos(pan * 1.5707964f) : 1.0f;
        const float rf = pan < 0 ? std::cos(-pan * 1.5707964f) : 1.0f;
        for (std::size_t i = 0; i < n; ++i) {
            l[i] += sl[i] * gain * lf;
            r[i] += sr[i] * gain * rf;
        }
    }
    return {l, r};
}

// Asserts that a report exists and that its integrated loudness and peak match analyze_loudness
// run on the reference mix, within 1e-3 and 1e-4.
void expect_report(const std::optional<quillet::dsp::LoudnessReport>& got,
                   const std::pair<std::vector<float>, std::vector<float>>& mix,
                   std::uint32_t rate) {
    ASSERT_TRUE(got);
    const auto want = quillet::dsp::analyze_loudness(mix.first, mix.second, rate);
    EXPECT_NEAR(got->integrated_lufs, want.integrated_lufs, 1e-3);
    EXPECT_NEAR(got->peak_dbfs, want.peak_dbfs, 1e-4);
}

// The four tracks are added in order, so tracks.edit(0..3) reach Sine, Noise, Muted and Fading.
// The project spans frames 0 to 96000: the noise clip covers 6000 to 96000 and the fading clip
// covers 10000 to 90000.
struct LoudnessScene {
    Project project;
    std::uint64_t sine_track, noise_track, muted_track, fading_track;

    LoudnessScene() {
        sine_track = add_named_track(project, "Sine",
                                     {clip_of(stereo_asset(sine(96000, 1000, 48000, 0.5)), 0)});
        noise_track = add_named_track(
            project, "Noise",
            {clip_of(stereo_asset(white_noise(90000, 0.2f, 3), white_noise(90000, 0.2f, 4)),
                     6000)});
        muted_track = add_named_track(project, "Muted",
                                      {clip_of(stereo_asset(sine(96000, 300, 48000, 0.9)), 0)});
        fading_track = add_named_track(
            project, "Fading", {clip_of(stereo_asset(sine(80000, 150, 48000, 0.7)), 10000)});
        Track& s = project.tracks.edit(0);
        s.pan = 0.5f;
        s.gain_db = -6.0f;
        // Sine's curve rises from -6 dB at 0 to 0 dB at 48000 and to +12 dB at 72000, on top of
        // its -6 dB track gain and its pan to the right.
        s.set_automation_point(0, -6.0f);
        s.set_automation_point(48000, 0.0f);
        s.set_automation_point(72000, 12.0f);
        s.volume_automation.push_back({90000, 20.0f});  // beyond the curve's range: acts as +12
        Track& n = project.tracks.edit(1);
        n.pan = -1.0f;
        n.gain_db = 3.0f;
        project.tracks.edit(2).muted = true;
        Track& f = project.tracks.edit(3);
        // Fading holds 0 dB until 20000 and falls linearly to -60 dB at 50000. After that it is
        // silent, because -60 is below heard_mix's cut at -59.5 dB.
        f.set_automation_point(20000, 0.0f);
        f.set_automation_point(50000, -60.0f);
    }
};

}  // namespace

TEST(SelectionLoudness, EqualsTheMeasurementOfTheHeardMix) {
    struct Case {
        const char* name;
        std::optional<Selection> selection;
        // Track indices soloed.
        std::vector<std::size_t> solo;
        // Scope and stretch the reference mixes.
        bool scoped_to_sine;
        std::uint64_t start, frames;
        bool silent;
    };
    // A selection whose start equals its end is measured like no selection, over all 96000 frames.
    // In the last case the noise track is soloed while the scope is the sine track, so nothing in
    // scope is heard.
    const Case cases[] = {
        {"whole project", std::nullopt, {}, false, 0, 96000, false},
        {"an invalid selection counts as none",
         Selection{std::nullopt, 500, 500},
         {},
         false,
         0,
         96000,
         false},
        {"a selection", Selection{std::nullopt, 12000, 60000}, {}, false, 12000, 48000, false},
        {"a soloed muted track is heard alone", std::nullopt, {2}, false, 0, 96000, false},
        {"one track while another is soloed: silence",
         Selection{std::nullopt, 0, 48000},
         {1},
         true,
         0,
         48000,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoudnessScene scene;
        Project& p = scene.project;
        for (std::size_t i : c.solo)
            p.tracks.edit(i).solo = true;
        p.selection = c.selection;
        // Only the last case sets scoped_to_sine. Its selection then gets the sine track's id,
        // while the reference mix gets the matching scope.
        const TrackScope scope = c.scoped_to_sine ? TrackScope(scene.sine_track) : std::nullopt;
        if (c.scoped_to_sine)
            p.selection->track_id = scene.sine_track;
        // Measuring must leave the deep state as it was, and revision stays at the 1 the scene
        // built.
        const DeepState before(p);
        const auto got = p.measure_loudness();
        expect_report(got, heard_mix(p, scope, c.start, c.frames), 48000);
        // Silence is reported as -120 for both loudness and peak; any heard mix here lands well
        // above -40 LUFS.
        if (c.silent) {
            EXPECT_EQ(got->integrated_lufs, -120.0f);
            EXPECT_EQ(got->peak_dbfs, -120.0f);
        } else {
            EXPECT_GT(got->integrated_lufs, -40.0f);
        }
        EXPECT_EQ(DeepState(p), before);
        EXPECT_EQ(p.revision, 1u);
    }
    EXPECT_FALSE(Project().measure_loudness());
}

TEST(SelectionLoudness, MeasuresAtMostTenMinutes) {
    // Twenty minutes at 8000 Hz: a steady tone, 12 dB louder in the second half.
    Project p(8000);
    const AssetRef minute = stereo_asset(sine(480000, 440, 8000, 0.25), 8000);
    std::vector<Clip> clips;
    for (std::uint64_t m = 0; m < 20; ++m) {
        clips.push_back(clip_of(minute, m * 480000));
        clips.back().gain_db = m < 10 ? 0.0f : 12.0f;
    }
    add_named_track(p, "Long", std::move(clips));
    const auto got = p.measure_loudness();
    // The reference is the first 4800000 frames, ten minutes at 8000 Hz, all at 0 dB clip gain.
    expect_report(got, heard_mix(p, std::nullopt, 0, 4800000), 8000);
    // 20 log10(0.25) is about -12.04 dBFS, the peak of the tone's first half; the 12 dB louder
    // half would peak near 1.0.
    EXPECT_NEAR(got->peak_dbfs, 20.0f * std::log10(0.25f), 0.01);
}

namespace {

// |X[b]| of the 2048-point transform of the Hann-windowed frame of `mono` at
// `off` (zeros past its end), by a direct sum in double precision.
double frame_magnitude(const std::vector<float>& mono, std::size_t off, std::size_t bin) {
    std::complex<double> sum = 0.0;
    for (std::size_t j = 0; j < 2048; ++j) {
        // Periodic Hann window (divided by 2048, not 2047) times the sample, summed against e^(-2
        // pi i bin j / 2048); bin b stands for b times the rate over 2048 Hz.
        const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * j / 2048.0));
        const double x = off + j < mono.size() ? mono[off + j] : 0.0;
        sum += w * x *
               std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(bin * j) / 2048.0);
    }
    return std::abs(sum);
}

}  // namespace

TEST(NoiseProfileCapture, LowerQuartileOfUnscaledFrameMagnitudes) {
    // Noise that grows louder frame by frame, so the chosen rank shows: six
    // frames (at 0, 1024, ..., 5120) cover 7000 frames; the floor is the
    // fourth smallest (rank floor(3 x 5 / 4) = 3).
    const std::size_t o = 7000;
    std::vector<float> l = white_noise(o, 1.0f, 11), r = white_noise(o, 1.0f, 12);
    for (std::size_t i = 0; i < o; ++i) {
        // The amplitude ramps from 0.01 to about 0.21, so each later frame is louder and the
        // fourth smallest magnitude falls on a known frame.
        const float ramp = 0.01f + 0.2f * static_cast<float>(i) / o;
        l[i] *= ramp;
        r[i] *= ramp;
    }
    Project p;
    const std::uint64_t noisy = add_named_track(p, "Noisy", {clip_of(stereo_asset(l, r), 1000)});
    add_named_track(p, "Muted", {clip_of(stereo_asset(sine(20000, 500, 48000)), 0)});
    p.tracks.edit(1).muted = true;
    // The selection [1000, 8000) covers exactly the noise clip. The muted sine overlaps it but
    // must add nothing.
    p.selection = Selection{std::nullopt, 1000, 1000 + o};

    auto profile = p.capture_noise_profile();
    ASSERT_TRUE(profile) << profile.error().display();
    // Capture returns the profile and also stores it in the project. It counts as a change without
    // history: revision goes from 1 to 2 and dirty is set, but no undo entry is pushed.
    EXPECT_EQ(*profile, p.noise_profile);
    EXPECT_EQ((*profile)->fft_size, 2048u);
    EXPECT_EQ((*profile)->sample_rate, 48000u);
    // 1025 is 2048 / 2 + 1, the bins from zero frequency up to half the rate.
    ASSERT_EQ((*profile)->bin_floor.size(), 1025u);
    EXPECT_EQ(p.revision, 2u);
    EXPECT_TRUE(p.dirty);
    EXPECT_TRUE(p.undo_stack.empty());

    // The reference analyses the average of left and right.
    std::vector<float> mono(o);
    for (std::size_t i = 0; i < o; ++i)
        mono[i] = (l[i] + r[i]) * 0.5f;
    for (std::size_t bin : {0, 1, 37, 512, 1000, 1024}) {
        std::vector<double> mags;
        // Six frames at hops of 1024. The last one, at 5120, runs past 7000 and is zero-padded by
        // frame_magnitude.
        for (std::size_t off = 0; off < 6 * 1024; off += 1024)
            mags.push_back(frame_magnitude(mono, off, bin));
        std::sort(mags.begin(), mags.end());
        // The tolerance is 0.1% of the expected magnitude plus 1e-4 for bins near zero.
        EXPECT_NEAR((*profile)->bin_floor[bin], mags[3], 1e-3 * mags[3] + 1e-4) << "bin " << bin;
    }

    // A one-track selection of the muted track hears nothing of the noise.
    p.selection->track_id = noisy + 1;
    // A muted track stays unheard even when the selection names it, so every bin's floor is zero.
    // The new profile still replaces the old one, and revision moves to 3.
    auto silent = p.capture_noise_profile();
    ASSERT_TRUE(silent);
    EXPECT_EQ((*silent)->bin_floor, std::vector<float>(1025, 0.0f));
    EXPECT_NE(*silent, *profile);
    EXPECT_EQ(p.revision, 3u);
}

TEST(NoiseProfileCapture, NeedsAValidSelectionOfAtLeast1024Frames) {
    Project p;
    add_named_track(p, "Noise", {clip_of(stereo_asset(white_noise(48000, 0.1f, 1)), 0)});
    struct Case {
        std::optional<Selection> selection;
        const char* error;
    };
    // No selection and an empty one give the same message. 480 and 1023 frames fall short of the
    // minimum of 1024, which is the first length accepted.
    const Case cases[] = {
        {std::nullopt, "Invalid edit operation: Hãy bôi đen một vùng nhiễu trước!"},
        {Selection{std::nullopt, 900, 900},
         "Invalid edit operation: Hãy bôi đen một vùng nhiễu trước!"},
        {Selection{std::nullopt, 0, 480},
         "Invalid edit operation: Vùng chọn quá ngắn (cần tối thiểu ~25ms)"},
        {Selection{std::nullopt, 0, 1023},
         "Invalid edit operation: Vùng chọn quá ngắn (cần tối thiểu ~25ms)"},
        {Selection{std::nullopt, 0, 1024}, nullptr},
        // The first 15 s count; the selection may reach past the audio.
        {Selection{std::nullopt, 0, 48000 * 60}, nullptr},
    };
    // Each case starts from the same known profile, so a failure can be seen to keep it and a
    // success to replace it.
    const auto earlier = std::make_shared<const quillet::settings::NoiseProfile>();
    for (const Case& c : cases) {
        p.noise_profile = earlier;
        p.selection = c.selection;
        const std::uint64_t revision = p.revision;
        auto got = p.capture_noise_profile();
        // A failure leaves both the stored profile and revision alone; a success replaces the
        // profile and raises revision by exactly one.
        if (c.error) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().display(), c.error);
            EXPECT_EQ(p.noise_profile, earlier);
            EXPECT_EQ(p.revision, revision);
        } else {
            ASSERT_TRUE(got);
            EXPECT_NE(p.noise_profile, earlier);
            EXPECT_EQ(p.revision, revision + 1);
        }
    }
}

namespace {

// Mean power of x from `from` to its end, in dB; `from` must be below x.size().
double rms_db(const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

// Output level minus input level (dB) of two seconds of fresh noise of the
// same kind through a noise reducer that uses `profile`.
double reduction_db(const quillet::settings::SharedNoiseProfile& profile) {
    // 2048 matches the transform size that the captured profile is checked to have.
    quillet::dsp::NoiseReducer reducer(2048);
    reducer.set_profile(profile);
    quillet::settings::NoiseReductionConfig config;
    config.enabled = true;
    reducer.update(config, 48000.0f);
    EXPECT_TRUE(reducer.active());
    std::vector<float> l = white_noise(96000, 0.05f, 21), r = white_noise(96000, 0.05f, 22);
    // Levels are summed over both channels before and after processing, and the difference is
    // halved to give the average change per channel.
    const double before = rms_db(l, 0) + rms_db(r, 0);
    // 96000 frames in blocks of 500 make exactly 192 calls, each processed in place.
    for (std::size_t off = 0; off < l.size(); off += 500)
        reducer.process(std::span(l).subspan(off, 500), std::span(r).subspan(off, 500));
    // Past the latency and the gains' settling.
    return (rms_db(l, 12000) + rms_db(r, 12000) - before) / 2.0;
}

}  // namespace

TEST(NoiseProfileCapture, ProfileLetsTheReducerLowerThatNoise) {
    Project p;
    add_named_track(
        p, "Room",
        {clip_of(stereo_asset(white_noise(96000, 0.05f, 1), white_noise(96000, 0.05f, 2)), 0)});
    p.selection = Selection{std::nullopt, 0, 96000};
    // The profile is learned from noise seeds 1 and 2, while reduction_db tests seeds 21 and 22:
    // the noise has the same level but different samples.
    auto learned = p.capture_noise_profile();
    ASSERT_TRUE(learned);
    // The default 12 dB of reduction nearly all applies to noise that stays
    // at its learned floor...
    EXPECT_LT(reduction_db(*learned), -9.0);
    // ...while a floor learned from silence leaves it alone.
    p.selection = Selection{std::nullopt, 200000, 296000};
    auto silence = p.capture_noise_profile();
    ASSERT_TRUE(silence);
    EXPECT_GT(reduction_db(*silence), -1.0);
}
