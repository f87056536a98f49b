/*
 * Exercises Project::apply_time_pitch on a selected stretch. TimePitchScene lays out a tone across
 * the stretch, a drum track with one clip inside the stretch and one after it, and a track with
 * audio only after it. The tests check the returned duration, and that the affected track splits
 * into head, processed clip and tail. They also check that later clips move by the change in
 * length and that undo restores everything. The failure paths (no frames, no room for the sample
 * file) must leave project, both stacks and revision as they were.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "quillet/core/project.hpp"
#include "quillet/testing/folder_that_takes_no_file.hpp"
#include "quillet/testing/signals.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "selection_fixtures.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;
using quillet::testing::sine;

namespace {

// Voice: a 440 Hz tone from 0 to 4 s. Drums: a clip inside the stretch and one
// after it. Other: only a clip after the stretch. The stretch is [1 s, 3 s).
struct TimePitchScene {
    Project project;
    std::uint64_t voice, drums, other;
    // a and b are 1 s and 3 s at 48000 Hz; h, 96000 frames, is the stretch length before
    // processing.
    static constexpr std::uint64_t a = 48000, b = 144000, h = b - a;

    TimePitchScene() {
        voice =
            add_named_track(project, "Voice", {clip_of(stereo_asset(sine(192000, 440, 48000)), 0)});
        const AssetRef hit = stereo_asset(sine(20000, 90, 48000));
        // The hit at 100000 lasts 20000 frames and so lies inside the stretch; the one at 150000
        // starts after it.
        drums = add_named_track(project, "Drums", {clip_of(hit, 100000), clip_of(hit, 150000)});
        other = add_named_track(project, "Other", {clip_of(hit, 200000)});
    }
};

}  // namespace

TEST(TimePitch, DurationAndPitchOfASine) {
    struct Case {
        TimePitchMode mode;
        float value;
        const char* label;
        std::uint64_t length;
        double hz;
    };
    // Tempo divides the 96000 frames by the factor and keeps the pitch. Speed divides them too but
    // scales the pitch by the factor: 0.5 gives 192000 frames at 220 Hz. Pitch keeps 96000 frames
    // and scales frequency by 2^(st/12).
    const Case cases[] = {
        {TimePitchMode::Tempo, 2.0f, "Tempo 2.00x", 48000, 440},
        {TimePitchMode::Tempo, 0.8f, "Tempo 0.80x", 120000, 440},
        {TimePitchMode::Speed, 0.5f, "Speed 0.50x", 192000, 220},
        {TimePitchMode::Speed, 1.25f, "Speed 1.25x", 76800, 550},
        {TimePitchMode::Pitch, 12.0f, "Pitch +12.0st", 96000, 880},
        {TimePitchMode::Pitch, -5.0f, "Pitch -5.0st", 96000, 440 * std::pow(2.0, -5.0 / 12)},
        // Limited to an octave for the processing, labelled as asked.
        {TimePitchMode::Pitch, 24.0f, "Pitch +24.0st", 96000, 880},
        // Too small to change anything: the same audio in a new clip.
        {TimePitchMode::Pitch, 0.004f, "Pitch +0.0st", 96000, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TimePitchScene scene;
        Project& p = scene.project;
        p.selection = Selection{std::nullopt, scene.a, scene.b};
        const Clip voice_clip = p.tracks[0].clips[0];
        const Clip drums_after = p.tracks[1].clips[1];
        const Clip other_clip = p.tracks[2].clips[0];
        const DeepState before(p);

        auto secs = p.apply_time_pitch(c.mode, c.value);
        ASSERT_TRUE(secs) << secs.error().display();
        // g is the length of the processed stretch; afterwards the selection covers exactly [a, a
        // + g).
        const std::uint64_t g = c.length;
        EXPECT_DOUBLE_EQ(*secs, static_cast<double>(g) / 48000.0);
        EXPECT_EQ(p.undo_stack.size(), 1u);
        EXPECT_EQ(p.revision, 2u);
        EXPECT_EQ(p.selection, (Selection{std::nullopt, scene.a, scene.a + g}));

        const auto& voice = p.tracks[0].clips;
        // The voice clip splits into three. The head keeps its id and ends at a, the processed
        // clip follows, and the tail is a new clip starting at a + g that reads the source from b
        // on.
        ASSERT_EQ(voice.size(), 3u);
        EXPECT_EQ(voice[0].id, voice_clip.id);
        EXPECT_EQ(voice[0].length, scene.a);
        const Clip& changed = voice[1];
        EXPECT_EQ(changed.name, fmt::format("Voice ({})", c.label));
        EXPECT_EQ(changed.asset->name(), changed.name);
        EXPECT_EQ(changed.timeline_start, scene.a);
        EXPECT_EQ(changed.length, g);
        EXPECT_EQ(changed.asset->frames(), g);
        EXPECT_EQ(voice[2].timeline_start, scene.a + g);
        EXPECT_EQ(voice[2].source_offset, scene.b);
        EXPECT_EQ(voice[2].length, 192000 - scene.b);
        EXPECT_NE(voice[2].id, voice_clip.id);

        const std::vector<float> left = asset_channel(*changed.asset, 0);
        // 4000 frames are skipped at each end, so only the middle of the processed audio is
        // measured.
        EXPECT_NEAR(zero_crossing_hz(left, 4000, g - 4000, 48000), c.hz, c.hz * 0.005);
        // A shift of 0.004 semitones is too small to process, so the new asset holds the source's
        // frames [a, b) sample for sample.
        if (c.value == 0.004f) {
            EXPECT_EQ(left, asset_channel(*voice_clip.asset, 0, scene.a, scene.b));
        }

        // Drums had a clip in the stretch: rebuilt, later clip moved by the
        // change in length. Other had none: untouched, shared with the history.
        ASSERT_EQ(p.tracks[1].clips.size(), 2u);
        EXPECT_EQ(p.tracks[1].clips[1].id, drums_after.id);
        // Later clips shift by g - h: for Tempo 2.00x that gives 150000 + 48000 - 96000 = 102000.
        EXPECT_EQ(p.tracks[1].clips[1].timeline_start, 150000 + g - scene.h);
        EXPECT_EQ(p.tracks[2].clips[0], other_clip);
        // The untouched Other track shares its storage with the undo snapshot rather than being
        // copied.
        EXPECT_TRUE(p.tracks.shares_track(2, p.undo_stack.back().tracks, 2));

        ASSERT_TRUE(p.undo());
        EXPECT_EQ(DeepState(p), before);
    }
}

TEST(TimePitch, ScopeAndNothingToChange) {
    {
        SCOPED_TRACE("one-track selection");
        TimePitchScene scene;
        Project& p = scene.project;
        p.selection = Selection{scene.voice, scene.a, scene.b};
        const Track drums = p.tracks[1];
        // With only Voice in scope, Drums stays equal even though a hit lies in the stretch, and
        // the selection keeps its track id.
        ASSERT_TRUE(p.apply_time_pitch(TimePitchMode::Tempo, 2.0f));
        EXPECT_EQ(p.tracks[1], drums);
        EXPECT_EQ(p.selection, (Selection{scene.voice, scene.a, scene.a + 48000}));
    }
    {
        SCOPED_TRACE("no selection: the whole project, the selection stays none");
        TimePitchScene scene;
        Project& p = scene.project;
        auto secs = p.apply_time_pitch(TimePitchMode::Tempo, 2.0f);
        ASSERT_TRUE(secs);
        // Without a selection the stretch is the whole project, [0, 220000), because Other ends at
        // 220000. Tempo 2 halves it to 110000 frames.
        EXPECT_DOUBLE_EQ(*secs, 110000.0 / 48000.0);
        EXPECT_FALSE(p.selection);
    }
    {
        SCOPED_TRACE("no clip in the stretch: no frames, history untouched");
        TimePitchScene scene;
        Project& p = scene.project;
        // An edit made and then undone leaves a redo entry, so the test can show that a failed
        // call keeps the redo stack.
        p.push_undo();
        p.tracks.edit(0).gain_db = -2.0f;
        p.mark_changed();
        ASSERT_TRUE(p.undo());
        // No clip reaches [400000, 500000), so there is nothing to process.
        p.selection = Selection{std::nullopt, 400000, 500000};
        const DeepState before(p);
        const auto redo = p.redo_stack;
        auto secs = p.apply_time_pitch(TimePitchMode::Speed, 2.0f);
        ASSERT_FALSE(secs);
        EXPECT_EQ(secs.error().kind(), CoreErrorKind::NoFrames);
        EXPECT_EQ(DeepState(p), before);
        EXPECT_TRUE(p.undo_stack.empty());
        EXPECT_EQ(p.redo_stack, redo);
    }
    {
        SCOPED_TRACE("empty project");
        Project p;
        EXPECT_EQ(p.apply_time_pitch(TimePitchMode::Tempo, 2.0f).error().kind(),
                  CoreErrorKind::NoFrames);
    }
}

TEST(TimePitch, FailedSampleFileLeavesProjectAndHistoryAlone) {
    TimePitchScene scene;
    Project& p = scene.project;
    p.selection = Selection{std::nullopt, scene.a, scene.b};
    // An edit kept and one undone, so that both stacks hold something.
    p.push_undo();
    p.tracks.edit(2).pan = 0.5f;
    p.mark_changed();
    p.push_undo();
    p.tracks.edit(2).pan = -0.5f;
    p.mark_changed();
    ASSERT_TRUE(p.undo());
    const DeepState before(p);
    const auto undo = p.undo_stack;
    const auto redo = p.redo_stack;
    const std::uint64_t revision = p.revision;
    // With TMPDIR pointing at a folder that takes no file, writing the new samples fails with Io.
    const quillet::testing::FolderThatTakesNoFile no_room;
    quillet::testing::ScopedEnv env("TMPDIR", no_room.path().string());
    auto secs = p.apply_time_pitch(TimePitchMode::Pitch, 3.0f);
    ASSERT_FALSE(secs);
    EXPECT_EQ(secs.error().kind(), CoreErrorKind::Io);
    EXPECT_EQ(DeepState(p), before);
    EXPECT_EQ(p.undo_stack, undo);
    EXPECT_EQ(p.redo_stack, redo);
    EXPECT_FALSE(p.redo_stack.empty());
    EXPECT_EQ(p.revision, revision);
}
