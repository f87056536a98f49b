/*
 * Tests silence detection and truncation. make_signal builds stereo audio from tone, quiet-noise,
 * digital-silence and right-only segments, and detect_keep_ranges is checked on that audio with
 * worked window counts. TruncationScene then drives preview_silence and truncate_silence on a
 * project. The stretch's mix is analysed, tracks with audio in the stretch are rebuilt from the
 * kept ranges joined by crossfades, and later clips move left. trimmed_reference recomputes the
 * expected joined audio from a track's own render, and undo, redo and the failure path must
 * restore or keep the project exactly.
 */
#include <gtest/gtest.h>

#include <random>

#include "quillet/core/clip_render.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/silence.hpp"
#include "quillet/testing/folder_that_takes_no_file.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "selection_fixtures.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

namespace {

enum class Part { Tone, Quiet, Zero, RightTone };

struct Segment {
    Part part;
    std::uint64_t frames;
};

// A 440 Hz tone at half scale, quiet noise (about -50 dBFS), or digital
// silence, one after another; RightTone sounds on the right channel only.
struct Signal {
    std::vector<float> left, right;
};

Signal make_signal(std::initializer_list<Segment> segments, std::uint32_t rate = 48000) {
    Signal s;
    // A fixed seed makes the quiet noise the same on every run. t runs across all segments, so the
    // tone's phase carries on from one tone segment to the next.
    std::mt19937 rng(7);
    // Uniform noise in +-0.005 has an RMS of 0.005 / sqrt(3), about 0.0029 or -50.8 dBFS. The
    // tone's RMS is about 0.35, near -9 dBFS.
    std::uniform_real_distribution<float> noise(-0.005f, 0.005f);
    std::uint64_t t = 0;
    for (const Segment& seg : segments) {
        for (std::uint64_t i = 0; i < seg.frames; ++i, ++t) {
            const float tone = static_cast<float>(
                0.5 * std::sin(2.0 * 3.141592653589793 * 440.0 * static_cast<double>(t) / rate));
            switch (seg.part) {
                case Part::Tone:
                    s.left.push_back(tone);
                    s.right.push_back(tone);
                    break;
                case Part::Quiet: {
                    const float n = noise(rng);
                    s.left.push_back(n);
                    s.right.push_back(n);
                    break;
                }
                case Part::Zero:
                    s.left.push_back(0.0f);
                    s.right.push_back(0.0f);
                    break;
                case Part::RightTone:
                    s.left.push_back(0.0f);
                    s.right.push_back(tone);
                    break;
            }
        }
    }
    return s;
}

using Ranges = std::vector<FrameRange>;

// The kept ranges of a track's render over [a, b), in order, each later one
// crossfaded into the output over min(join, output, range) frames: the
// result a rebuilt track must hold, computed over whole buffers.
std::pair<std::vector<float>, std::vector<float>> trimmed_reference(
    const Track& track, std::uint64_t a, std::uint64_t b, const Ranges& keep, std::size_t join) {
    // The render covers the stretch [a, b), so range bounds index it relative to a.
    std::vector<float> src_l(b - a), src_r(b - a);
    render_clips(track.clips, a, src_l, src_r);
    std::vector<float> l, r;
    for (const FrameRange& k : keep) {
        std::size_t from = k.start;
        if (!l.empty()) {
            const std::size_t n = l.size();
            // The fade is the shortest of the join, the output so far and the new range. The last
            // fade frames of the output are blended with the range's first frames, the new weight
            // rising from 0. Those frames are then skipped when appending, so each join shortens
            // the result by fade frames: with a join of 384, two joins take off 768.
            const std::size_t fade = std::min({join, n, static_cast<std::size_t>(k.end - k.start)});
            for (std::size_t i = 0; i < fade; ++i) {
                const float w = static_cast<float>(i) / static_cast<float>(fade);
                l[n - fade + i] = (1.0f - w) * l[n - fade + i] + w * src_l[k.start + i];
                r[n - fade + i] = (1.0f - w) * r[n - fade + i] + w * src_r[k.start + i];
            }
            from += fade;
        }
        l.insert(l.end(), src_l.begin() + static_cast<std::ptrdiff_t>(from),
                 src_l.begin() + static_cast<std::ptrdiff_t>(k.end));
        r.insert(r.end(), src_r.begin() + static_cast<std::ptrdiff_t>(from),
                 src_r.begin() + static_cast<std::ptrdiff_t>(k.end));
    }
    return {l, r};
}

}  // namespace

TEST(Silence, KeepRangesOfTonesAndPauses) {
    const SilenceSettings defaults;
    SilenceSettings keep_all = defaults;
    // 0.45 s equals the 21600-frame minimum run, so a margin of that size keeps a pause of exactly
    // the minimum whole.
    keep_all.keep_secs = 0.45f;
    SilenceSettings keep_none = defaults;
    // A negative margin keeps nothing of a pause: a 48000-frame pause between tones leaves [0,
    // 48000) and [96000, 144000).
    keep_none.keep_secs = -1.0f;
    SilenceSettings keep_more = defaults;
    // 0.6 s, 28800 frames, exceeds the minimum, so only half the minimum, 10800 frames, is kept on
    // each side. That gives [0, 58800) and [85200, 144000).
    keep_more.keep_secs = 0.6f;
    SilenceSettings floor = defaults;
    // Digital silence reads as -120 dB rather than lower, so a threshold of -120 finds no pause.
    floor.threshold_db = -120.0f;
    SilenceSettings strict = defaults;
    // -60 dB lies below the quiet noise's level of about -50 dBFS, so that noise counts as sound.
    strict.threshold_db = -60.0f;

    struct Case {
        const char* name;
        Signal signal;
        std::uint32_t rate;
        SilenceSettings settings;
        Ranges expected;
    };
    // At 48 kHz: 480-frame windows, runs of 21600 frames or more are cut down
    // to 3600 frames on each side.
    const Case cases[] = {
        {"pauses long, short and at the end",
         make_signal({{Part::Tone, 48000},
                      {Part::Quiet, 48000},
                      {Part::Tone, 48000},
                      {Part::Quiet, 14400},
                      {Part::Tone, 24000},
                      {Part::Quiet, 96000}}),
         48000,
         defaults,
         {{0, 51600}, {92400, 186000}, {274800, 278400}}},
        {"pause at the start keeps its head",
         make_signal({{Part::Zero, 48000}, {Part::Tone, 48000}}),
         48000,
         defaults,
         {{0, 3600}, {44400, 96000}}},
        {"pause of exactly the minimum is cut",
         make_signal({{Part::Tone, 48000}, {Part::Quiet, 21600}, {Part::Tone, 48000}}),
         48000,
         defaults,
         {{0, 51600}, {66000, 117600}}},
        {"one window shorter is left alone",
         make_signal({{Part::Tone, 48000}, {Part::Quiet, 21120}, {Part::Tone, 48000}}),
         48000,
         defaults,
         {{0, 117120}}},
        {"margin as long as the minimum keeps such a pause whole",
         make_signal({{Part::Tone, 48000}, {Part::Quiet, 21600}, {Part::Tone, 48000}}),
         48000,
         keep_all,
         {{0, 117600}}},
        {"a negative margin removes the whole pause",
         make_signal({{Part::Tone, 48000}, {Part::Quiet, 48000}, {Part::Tone, 48000}}),
         48000,
         keep_none,
         {{0, 48000}, {96000, 144000}}},
        {"a margin above the minimum keeps the minimum",
         make_signal({{Part::Tone, 48000}, {Part::Quiet, 48000}, {Part::Tone, 48000}}),
         48000,
         keep_more,
         {{0, 58800}, {85200, 144000}}},
        {"digital silence is never below -120 dB",
         make_signal({{Part::Tone, 48000}, {Part::Zero, 48000}, {Part::Tone, 48000}}),
         48000,
         floor,
         {{0, 144000}}},
        {"quiet noise is loud for a lower threshold",
         make_signal({{Part::Tone, 48000}, {Part::Quiet, 48000}, {Part::Tone, 48000}}),
         48000,
         strict,
         {{0, 144000}}},
        {"the louder channel decides",
         make_signal({{Part::Tone, 48000}, {Part::RightTone, 48000}, {Part::Tone, 48000}}),
         48000,
         defaults,
         {{0, 144000}}},
        {"a pause starting inside a window starts with the next one",
         make_signal({{Part::Tone, 48100}, {Part::Quiet, 47900}, {Part::Tone, 48000}}),
         48000,
         defaults,
         {{0, 52080}, {92400, 144000}}},
        // 80-frame windows, runs of 3600, 600 frames kept on each side.
        {"8000 Hz",
         make_signal({{Part::Tone, 8000}, {Part::Zero, 8000}, {Part::Tone, 8000}}, 8000),
         8000,
         defaults,
         {{0, 8600}, {15400, 24000}}},
        {"a rate below 8000 Hz counts as 8000",
         make_signal({{Part::Tone, 8000}, {Part::Zero, 8000}, {Part::Tone, 8000}}, 8000),
         4000,
         defaults,
         {{0, 8600}, {15400, 24000}}},
    };
    // In the first case the pause [48000, 96000) keeps 3600 frames on each side, so [51600, 92400)
    // goes. The 14400-frame pause is too short to cut. The closing pause from 182400 keeps 3600
    // frames at each of its ends. When a pause starts at 48100, inside window [48000, 48480), the
    // first silent window starts at 48480, so the kept range ends at 52080.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect_keep_ranges(c.signal.left, c.signal.right, c.rate, c.settings),
                  c.expected);
    }

    const std::vector<float> none;
    // Empty input gives no ranges.
    EXPECT_TRUE(detect_keep_ranges(none, none, 48000, defaults).empty());
    // Only the shorter buffer's frames count.
    const Signal s = make_signal({{Part::Tone, 48000}, {Part::Quiet, 48000}});
    const std::vector<float> shorter(s.right.begin(), s.right.begin() + 80000);
    // The right buffer stops at 80000, so the trailing 32000 quiet frames form a pause that keeps
    // 3600 frames at each end.
    EXPECT_EQ(detect_keep_ranges(s.left, shorter, 48000, defaults),
              (Ranges{{0, 51600}, {76400, 80000}}));
}

namespace {

// Voice: one long clip of tones and pauses reaching past both ends of the
// stretch, and a clip after it. Music: a clip before the stretch and one
// after it. Empty: nothing. Late: one clip after the stretch.
struct TruncationScene {
    Project project;
    std::uint64_t voice, music, empty, late;
    // The stretch is [20000, 340000), 320000 frames.
    std::uint64_t a = 20000, b = 340000;

    TruncationScene() {
        // Placed at 10000, the voice audio sounds at 10000-106000, 178000-274000 and
        // 302800-350800. Its pauses fall at 106000-178000 and 274000-302800, and the clip reaches
        // past both ends of the stretch.
        const Signal s = make_signal({{Part::Tone, 96000},
                                      {Part::Quiet, 72000},
                                      {Part::Tone, 96000},
                                      {Part::Quiet, 28800},
                                      {Part::Tone, 48000}});
        const AssetRef voice_audio = stereo_asset(s.left, s.right);
        const AssetRef tone = stereo_asset(make_signal({{Part::Tone, 8000}}).left);
        voice = add_named_track(project, "Voice",
                                {clip_of(voice_audio, 10000), clip_of(tone, 400000, 5000)});
        // Music's first clip, 8000 frames from 0, ends before the stretch, and its second starts
        // after it.
        music = add_named_track(project, "Music", {clip_of(tone, 0), clip_of(tone, 360000)});
        empty = add_named_track(project, "Empty", {});
        late = add_named_track(project, "Late", {clip_of(tone, 380000)});
    }
};

}  // namespace

TEST(Silence, TruncationRebuildsTracksInScopeAndClosesTheGaps) {
    for (const bool one_track : {false, true}) {
        SCOPED_TRACE(one_track ? "one-track selection" : "all tracks");
        TruncationScene scene;
        Project& p = scene.project;
        p.selection =
            Selection{one_track ? std::optional(scene.voice) : std::nullopt, scene.a, scene.b};
        const Clip voice_clip = p.tracks[0].clips[0];
        const std::vector<Clip> music_before = p.tracks[1].clips;
        const std::vector<Clip> late_before = p.tracks[3].clips;

        // Pauses of the stretch at [86000, 158000) and [254000, 282800): their
        // silent windows are [86400, 157920) and [254400, 282720).
        const Ranges expected_keep{{0, 90000}, {154320, 258000}, {279120, 320000}};
        const auto mix = p.render_analysis_mix();
        ASSERT_TRUE(mix);
        EXPECT_EQ(mix->start, scene.a);
        EXPECT_EQ(mix->end, scene.b);
        EXPECT_EQ(detect_keep_ranges(mix->left, mix->right, 48000, {}), expected_keep);

        // kept = 90000 + 103680 + 40880 = 234560, and removed = 320000 - 234560 = 85440.
        const std::uint64_t kept = 234560, removed = 85440;
        const SilenceReport expected{2, 320000 / 48000.0, kept / 48000.0, removed / 48000.0};
        const DeepState before(p);
        const std::uint64_t revision = p.revision;
        // Previewing reports the same numbers without touching the project or its revision.
        EXPECT_EQ(p.preview_silence({}), expected);
        EXPECT_EQ(DeepState(p), before);
        EXPECT_EQ(p.revision, revision);

        auto report = p.truncate_silence({});
        ASSERT_TRUE(report) << report.error().display();
        EXPECT_EQ(*report, expected);
        EXPECT_EQ(p.undo_stack.size(), 1u);
        EXPECT_EQ(p.revision, revision + 1);
        EXPECT_TRUE(p.dirty);

        // Two joins of 384 frames each.
        const std::uint64_t g = kept - 2 * 384;
        const auto& voice = p.tracks[0].clips;
        // Voice becomes head, trimmed clip, tail and the moved later clip. The head keeps the
        // original id and ends at 20000. The tail uses the same asset from source frame 330000 and
        // runs 10800 frames to the clip's old end at 350800.
        ASSERT_EQ(voice.size(), 4u);
        EXPECT_EQ(voice[0].id, voice_clip.id);
        EXPECT_EQ(voice[0].timeline_start, 10000u);
        EXPECT_EQ(voice[0].length, 10000u);
        const Clip& trimmed = voice[1];
        EXPECT_EQ(trimmed.name, "Voice (Trimmed)");
        EXPECT_EQ(trimmed.asset->name(), "Voice (Trimmed)");
        EXPECT_EQ(trimmed.timeline_start, scene.a);
        EXPECT_EQ(trimmed.length, g);
        EXPECT_EQ(trimmed.source_offset, 0u);
        EXPECT_EQ(trimmed.asset->frames(), g);
        const Clip& tail = voice[2];
        EXPECT_GT(tail.id, voice_clip.id);
        // The tail's id is newer than the original's, and the trimmed clip's is newer still.
        EXPECT_GT(trimmed.id, tail.id);
        EXPECT_EQ(tail.asset, voice_clip.asset);
        EXPECT_EQ(tail.timeline_start, scene.a + g);
        EXPECT_EQ(tail.source_offset, scene.b - 10000);
        EXPECT_EQ(tail.length, 350800 - scene.b);
        // Rebuilt tracks close the gap minus the joins' overlaps.
        EXPECT_EQ(voice[3].timeline_start, 400000 - (320000 - g));

        // The trimmed audio is the kept audio joined by linear crossfades.
        const auto [ref_l, ref_r] =
            trimmed_reference(before.tracks[0], scene.a, scene.b, expected_keep, 384);
        EXPECT_EQ(asset_channel(*trimmed.asset, 0), ref_l);
        EXPECT_EQ(asset_channel(*trimmed.asset, 1), ref_r);

        // Tracks without audio in the stretch move by the removed time, and
        // only in an all-tracks selection.
        EXPECT_EQ(p.tracks[1].clips[0], music_before[0]);
        // Music and Late have no audio in the stretch and move by exactly the removed 85440
        // frames, and only when all tracks are in scope.
        EXPECT_EQ(p.tracks[1].clips[1].timeline_start, one_track ? 360000 : 360000 - removed);
        EXPECT_EQ(p.tracks[3].clips[0].timeline_start, one_track ? 380000 : 380000 - removed);
        EXPECT_EQ(p.tracks[3].clips[0].id, late_before[0].id);
        if (one_track) {
            EXPECT_TRUE(p.tracks.shares_track(3, p.undo_stack.back().tracks, 3));
        }
        // The Empty track, and Late too when only Voice is in scope, keep sharing storage with the
        // undo snapshot.
        EXPECT_TRUE(p.tracks.shares_track(2, p.undo_stack.back().tracks, 2));
        ASSERT_TRUE(p.selection);
        EXPECT_EQ(p.selection->start, scene.a);
        // The selection ends at a + kept, not at a + g.
        EXPECT_EQ(p.selection->end, scene.a + kept);

        const DeepState after(p);
        // Undo restores the earlier state in full, and redo restores the later one.
        ASSERT_TRUE(p.undo());
        EXPECT_EQ(DeepState(p), before);
        ASSERT_TRUE(p.redo());
        EXPECT_EQ(DeepState(p), after);
    }
}

TEST(Silence, EdgeCasesOfTheWholeProject) {
    const Signal s = make_signal({{Part::Tone, 24000}, {Part::Quiet, 96000}, {Part::Tone, 24000}});
    {
        SCOPED_TRACE("only a muted track: the whole stretch is one pause");
        Project p;
        add_named_track(p, "Muted", {clip_of(stereo_asset(s.left, s.right), 0)});
        Track& t = p.tracks.edit(0);
        t.muted = true;
        // With its only track muted, the stretch [0, 144000) is silent, so it is one pause that
        // keeps 3600 frames at each end.
        auto report = p.truncate_silence({});
        ASSERT_TRUE(report);
        EXPECT_EQ(report->gaps, 1u);
        // 3600 frames at each end, joined over 384.
        ASSERT_EQ(p.tracks[0].clips.size(), 1u);
        EXPECT_EQ(p.tracks[0].clips[0].length, 7200u - 384u);
        // No selection was set, and none is created.
        EXPECT_FALSE(p.selection);
    }
    {
        SCOPED_TRACE("nothing silent enough");
        Project p;
        add_named_track(p, "Tone",
                        {clip_of(stereo_asset(make_signal({{Part::Tone, 96000}}).left), 0)});
        const DeepState before(p);
        auto report = p.truncate_silence({});
        ASSERT_TRUE(report);
        // Without a pause, 96000 frames make 2 s in total and 2 s kept. Nothing is removed, no
        // undo entry is pushed and revision stays the same.
        EXPECT_EQ(*report, (SilenceReport{0, 2.0, 2.0, 0.0}));
        EXPECT_EQ(DeepState(p), before);
        EXPECT_TRUE(p.undo_stack.empty());
        EXPECT_EQ(p.revision, 1u);
    }
    {
        SCOPED_TRACE("empty project");
        Project p;
        EXPECT_EQ(p.preview_silence({}), SilenceReport{});
        // An empty project has no mix to analyse: the preview is all zeros and truncation fails
        // with NoFrames.
        EXPECT_FALSE(p.render_analysis_mix());
        auto report = p.truncate_silence({});
        ASSERT_FALSE(report);
        EXPECT_EQ(report.error().kind(), CoreErrorKind::NoFrames);
    }
}

TEST(Silence, FailedSampleFileLeavesProjectAndHistoryAlone) {
    TruncationScene scene;
    Project& p = scene.project;
    // An edit undone, so that both stacks hold something.
    p.push_undo();
    p.tracks.edit(1).gain_db = -3.0f;
    p.mark_changed();
    p.push_undo();
    p.tracks.edit(1).gain_db = -6.0f;
    p.mark_changed();
    ASSERT_TRUE(p.undo());
    p.selection = Selection{std::nullopt, scene.a, scene.b};
    const DeepState before(p);
    const auto undo_before = p.undo_stack;
    const auto redo_before = p.redo_stack;
    const std::uint64_t revision = p.revision;

    const quillet::testing::FolderThatTakesNoFile no_room;
    // The trimmed asset's samples cannot be written under this TMPDIR, so the call fails with Io
    // and project, stacks and revision stay as they were captured.
    quillet::testing::ScopedEnv env("TMPDIR", no_room.path().string());
    auto report = p.truncate_silence({});
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().kind(), CoreErrorKind::Io);
    EXPECT_EQ(DeepState(p), before);
    EXPECT_EQ(p.undo_stack, undo_before);
    EXPECT_EQ(p.redo_stack, redo_before);
    EXPECT_EQ(p.revision, revision);
}
