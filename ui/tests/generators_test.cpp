// Signal generators, the generated clip's insertion and the three-track demo.
#include "quillet/ui/app/generators.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"
#include "quillet/testing/folder_that_takes_no_file.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;

std::vector<float> channel(const core::Asset& asset, int c) {
    std::vector<float> out;
    for (std::uint64_t f = 0; f < asset.frames(); ++f)
        out.push_back(asset.samples()[f * 2 + static_cast<unsigned>(c)]);
    return out;
}

TEST(Generators, SampleExactShapes) {
    // A 1 Hz square at 48 kHz is +a up to frame 23999 and -a from 24000 on.
    auto square = generate_tone("sq", 48000, ToneShape::Square, 1.0f, 0.5f, 1.0f);
    ASSERT_TRUE(square);
    const std::vector<float> sq = channel(**square, 0);
    ASSERT_EQ(sq.size(), 48000u);
    EXPECT_EQ(sq[23999], 0.5f);
    EXPECT_EQ(sq[24000], -0.5f);
    EXPECT_EQ(channel(**square, 1), sq);

    auto triangle = generate_tone("tri", 48000, ToneShape::Triangle, 100.0f, 0.3f, 0.1f);
    auto saw = generate_tone("saw", 48000, ToneShape::Saw, 100.0f, 0.3f, 0.1f);
    ASSERT_TRUE(triangle && saw);
    EXPECT_EQ(channel(**triangle, 0)[0], 0.3f);
    EXPECT_EQ(channel(**saw, 0)[0], -0.3f);

    // 0 s still gives one frame; 4 s at 48 kHz exactly 192 000.
    EXPECT_EQ((*generate_tone("z", 48000, ToneShape::Sine, 440.0f, 0.4f, 0.0f))->frames(), 1u);
    EXPECT_EQ(generated_frames(4.0f, 48000), 192000u);
    EXPECT_EQ(generated_frames(0.5f, 3), 2u);  // 1.5 rounds away from zero
    // An amplitude above 1 is held at 1.
    EXPECT_EQ(channel(**generate_tone("a", 8000, ToneShape::Square, 1.0f, 3.0f, 0.01f), 0)[0],
              1.0f);
}

TEST(Generators, NoiseFollowsItsGenerator) {
    auto a = generate_noise("n", 48000, 0.25f, 0.5f);
    auto b = generate_noise("n", 48000, 0.25f, 0.5f);
    ASSERT_TRUE(a && b);
    const std::vector<float> l = channel(**a, 0);
    const std::vector<float> r = channel(**a, 1);
    EXPECT_EQ(l, channel(**b, 0));
    EXPECT_EQ(r, channel(**b, 1));
    EXPECT_NE(l, r);
    // The reference: a 64-bit linear congruential generator, two states a
    // frame, the top 31 bits as a fraction.
    std::uint64_t x = 11400714819323198485ull;
    for (std::size_t n = 0; n < 1000; ++n) {
        float pair[2];
        for (float& s : pair) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            const float u = static_cast<float>(x >> 33) / 2147483648.0f;
            s = 0.25f * (2.0f * u - 1.0f);
        }
        ASSERT_EQ(l[n], pair[0]) << n;
        ASSERT_EQ(r[n], pair[1]) << n;
    }
}

TEST(Generators, InsertedOnANewTrackOrReported) {
    testing::AppFixture f;
    App& app = *f.app;
    const std::uint32_t rate = app.project.sample_rate;
    insert_generated_clip(app,
                          generate_tone("Tone 440Hz", rate, ToneShape::Sine, 440.0f, 0.4f, 4.0f));
    ASSERT_EQ(app.project.tracks.size(), 1u);
    const core::Track& t = app.project.tracks[0];
    EXPECT_EQ(t.name, "Tone 440Hz");
    ASSERT_EQ(t.clips.size(), 1u);
    EXPECT_EQ(t.clips[0].timeline_start, 0u);
    EXPECT_EQ(app.timeline_view.selected_track, t.id);
    EXPECT_EQ(app.status.text, fmt::format("Generated 'Tone 440Hz' ({:.2f}s)",
                                           4.0 * rate / static_cast<double>(rate)));
    EXPECT_FALSE(app.status.is_error);

    // A temporary folder that cannot be written (no room for a file's name
    // in its path: refused even to root): the error, no track, no file.
    const quillet::testing::FolderThatTakesNoFile no_room;
    {
        quillet::testing::ScopedEnv tmp("TMPDIR", no_room.path().string());
        insert_generated_clip(app, generate_noise("White Noise", rate, 0.1f, 1.0f));
    }
    EXPECT_EQ(app.project.tracks.size(), 1u);
    EXPECT_TRUE(app.status.is_error);
    EXPECT_EQ(app.status.text.rfind("Generate error: ", 0), 0u) << app.status.text;
    EXPECT_TRUE(fs::is_empty(no_room.path()));
}

TEST(DemoSession, AddsThreeTracksAsThreeEdits) {
    testing::AppFixture f;
    App& app = *f.app;
    const std::uint64_t identity = app.project.identity();
    load_demo_session(app);
    ASSERT_EQ(app.project.tracks.size(), 3u);
    EXPECT_EQ(app.project.tracks[0].name, "Chirp Sweep (200Hz–4kHz)");
    EXPECT_EQ(app.project.tracks[1].name, "Warm A440 Sine");
    EXPECT_EQ(app.project.tracks[2].name, "Hiss Noise Floor");
    EXPECT_EQ(app.project.tracks[0].view_mode, core::ViewMode::Split);
    EXPECT_EQ(app.timeline_view.selected_track, app.project.tracks[0].id);
    EXPECT_EQ(app.project.tracks[1].clips[0].length, 5u * app.project.sample_rate);
    EXPECT_EQ(app.project.undo_stack.size(), 3u);
    EXPECT_EQ(app.status.text, "Loaded 3-Track Demo. Press Space to play.");
    EXPECT_EQ(app.project.identity(), identity);
    // It adds; it never replaces.
    load_demo_session(app);
    EXPECT_EQ(app.project.tracks.size(), 6u);
    EXPECT_EQ(app.project.identity(), identity);
    // Undo takes back one track at a time; the chirp keeps its split view.
    app.project.undo();
    app.project.undo();
    EXPECT_EQ(app.project.tracks.size(), 4u);
    EXPECT_EQ(app.project.tracks[3].view_mode, core::ViewMode::Split);
}

TEST(DemoSession, TheTourLoadsItOnlyIntoAProjectWithoutClips) {
    testing::AppFixture f;
    App& app = *f.app;
    app.pending_modal = AmplifyModal{};
    app.project.add_track_with_asset(*generate_silence(app.project.sample_rate), 0);
    app.project.tracks.edit(0).clips.clear();
    start_quick_tour(app);
    EXPECT_FALSE(app.pending_modal.has_value());
    EXPECT_EQ(app.project.tracks.size(), 4u);
    start_quick_tour(app);
    EXPECT_EQ(app.project.tracks.size(), 4u);
}

}  // namespace
}  // namespace quillet::ui
