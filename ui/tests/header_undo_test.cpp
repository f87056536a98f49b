// Undo entries of the track headers' gestures, over whole headless frames of
// the program's update: one entry per click, drag or rename, holding the state
// from before it; none for a gesture that ends where it began.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/gesture_undo.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "track_header_points.hpp"

using namespace quillet;
using namespace quillet::ui;
using gui::Vec2;
using quillet::ui::testing::AppFixture;
using quillet::ui::testing::header_points;
using quillet::ui::testing::HeaderPoints;

namespace {

struct Driver {
    AppFixture& f;

    void at(Vec2 p, bool down, std::string typed = {}) {
        gui::FrameInput in;
        in.pointer = p;
        in.button_down[0] = down;
        in.typed_text = std::move(typed);
        f.frame(std::move(in));
    }
    void click(Vec2 p) {
        at(p, false);
        at(p, true);
        at(p, false);
    }
    // A press at `from`, then one frame at each point, then the release there.
    void drag(Vec2 from, std::initializer_list<Vec2> path) {
        at(from, false);
        at(from, true);
        Vec2 last = from;
        for (Vec2 p : path) {
            at(p, true);
            last = p;
        }
        at(last, false);
    }
    void command(CommandKind kind) { run_command(*f.app, *f.gui, Command{kind, 0}); }
};

struct HeaderUndo : ::testing::Test {
    AppFixture f;
    Driver d{f};
    core::Project& project() { return f.app->project; }

    void SetUp() override {
        // Import, import: two tracks, each its own entry.
        for (int i = 0; i < 2; ++i)
            project().add_track_with_asset(ui::testing::small_asset(project().sample_rate), 0);
        f.frame();
        f.frame();
        ASSERT_EQ(project().undo_stack.size(), 2u);
    }
};

}  // namespace

TEST_F(HeaderUndo, AMuteAfterTwoImportsIsUndoneAloneAndSoIsASolo) {
    const HeaderPoints second = header_points(*f.app, 1);
    d.click(second.mute);
    ASSERT_TRUE(project().tracks[1].muted);
    EXPECT_EQ(project().undo_stack.size(), 3u);
    d.command(CommandKind::Undo);
    EXPECT_FALSE(project().tracks[1].muted);
    EXPECT_EQ(project().tracks.size(), 2u);
    d.command(CommandKind::Redo);
    EXPECT_TRUE(project().tracks[1].muted);

    d.click(header_points(*f.app, 0).solo);
    ASSERT_TRUE(project().tracks[0].solo);
    EXPECT_EQ(project().undo_stack.size(), 4u);
    d.command(CommandKind::Undo);
    EXPECT_FALSE(project().tracks[0].solo);
    EXPECT_TRUE(project().tracks[1].muted);
}

TEST_F(HeaderUndo, ATenFrameGainDragIsOneEntryAndAPanDragAnother) {
    const HeaderPoints first = header_points(*f.app, 0);
    // The thumb of 0 dB sits 78 points (three quarters) along the track.
    const Vec2 thumb{first.gain_start.x + 78.0f, first.gain_start.y};
    std::vector<Vec2> path;
    for (int i = 1; i <= 10; ++i)
        path.push_back({thumb.x - 6.0f * static_cast<float>(i), thumb.y});
    const std::uint64_t revision = project().revision;
    d.drag(thumb, {path[0], path[1], path[2], path[3], path[4], path[5], path[6], path[7], path[8],
                   path[9]});
    const float dragged = project().tracks[0].gain_db;
    EXPECT_LT(dragged, -20.0f);
    EXPECT_EQ(project().undo_stack.size(), 3u);
    // The mix heard every frame of it.
    EXPECT_GE(project().revision, revision + 10);

    d.drag(first.pan, {{first.pan.x, first.pan.y - 10.0f}, {first.pan.x, first.pan.y - 20.0f}});
    EXPECT_GT(project().tracks[0].pan, 0.1f);
    EXPECT_EQ(project().undo_stack.size(), 4u);

    d.command(CommandKind::Undo);
    EXPECT_EQ(project().tracks[0].pan, 0.0f);
    EXPECT_EQ(project().tracks[0].gain_db, dragged);
    d.command(CommandKind::Undo);
    EXPECT_EQ(project().tracks[0].gain_db, 0.0f);
    EXPECT_EQ(project().tracks.size(), 2u);
}

TEST_F(HeaderUndo, ADragThatEndsWhereItBeganMakesNoneAndKeepsRedo) {
    d.command(CommandKind::Undo);
    ASSERT_EQ(project().redo_stack.size(), 1u);
    const HeaderPoints first = header_points(*f.app, 0);
    const Vec2 thumb{first.gain_start.x + 78.0f, first.gain_start.y};
    d.drag(thumb, {{thumb.x + 20.0f, thumb.y}, {thumb.x + 30.0f, thumb.y}, thumb});
    EXPECT_EQ(project().tracks[0].gain_db, 0.0f);
    EXPECT_EQ(project().undo_stack.size(), 1u);
    EXPECT_EQ(project().redo_stack.size(), 1u);
    // A knob drag that never moves far enough changes nothing either.
    d.drag(first.pan, {{first.pan.x, first.pan.y}});
    EXPECT_EQ(project().undo_stack.size(), 1u);
}

TEST_F(HeaderUndo, ARenameIsOneEntryForTheWholeEditOfTheField) {
    const HeaderPoints first = header_points(*f.app, 0);
    const std::string before = project().tracks[0].name;
    // Focus the field at the end of the name, type over three frames, leave.
    d.click({first.name.x + 100.0f, first.name.y});
    for (const char* typed : {"-", "v", "2"})
        d.at({first.name.x + 100.0f, first.name.y}, false, typed);
    EXPECT_EQ(project().tracks[0].name, before + "-v2");
    d.click({first.name.x + 100.0f, first.name.y + 60.0f});
    EXPECT_EQ(project().undo_stack.size(), 3u);
    d.command(CommandKind::Undo);
    EXPECT_EQ(project().tracks[0].name, before);
    EXPECT_EQ(project().tracks.size(), 2u);
}

TEST_F(HeaderUndo, AnUndoDuringAGainDragEndsIt) {
    const HeaderPoints first = header_points(*f.app, 0);
    const Vec2 thumb{first.gain_start.x + 78.0f, first.gain_start.y};
    d.at(thumb, false);
    d.at(thumb, true);
    d.at({thumb.x - 30.0f, thumb.y}, true);
    ASSERT_LT(project().tracks[0].gain_db, -5.0f);
    d.command(CommandKind::Undo);
    EXPECT_EQ(project().tracks[0].gain_db, 0.0f);
    // The rest of the drag changes nothing and makes no entry.
    d.at({thumb.x - 60.0f, thumb.y}, true);
    d.at({thumb.x - 60.0f, thumb.y}, false);
    EXPECT_EQ(project().tracks[0].gain_db, 0.0f);
    EXPECT_EQ(project().undo_stack.size(), 2u);
    EXPECT_EQ(project().redo_stack.size(), 1u);
    // The next drag is a gesture of its own again.
    d.drag(thumb, {{thumb.x - 30.0f, thumb.y}});
    EXPECT_LT(project().tracks[0].gain_db, -5.0f);
    EXPECT_EQ(project().undo_stack.size(), 3u);
}

// The gesture record alone: taking an entry back returns the redo entries it
// cleared and the oldest entry it pushed out at the limit; it is never taken
// back once an Undo consumed it or in another project.
TEST(GestureUndo, TakesItsEntryBackOnlyWhenNothingElseHappened) {
    core::Project p(48000);
    ui::testing::add_clip_track(p, 0, 64);
    for (std::size_t i = 0; i < core::kUndoLimit; ++i) {
        p.push_undo();
        p.tracks.edit(0).gain_db = static_cast<float>(i + 1);
    }
    const float oldest_gain = p.undo_stack.front().tracks[0].gain_db;
    const float start = p.tracks[0].gain_db;
    auto gesture_back_to_start = [&](GestureUndo& g) {
        g.frame_end(p, true);
        g.record(p);
        p.tracks.edit(0).gain_db = -3.0f;
        g.record(p);  // the same gesture: no second entry
        g.frame_end(p, true);
        p.tracks.edit(0).gain_db = start;
        g.frame_end(p, false);
    };

    // At the limit the entry pushed the oldest out: it comes back.
    GestureUndo g;
    gesture_back_to_start(g);
    EXPECT_EQ(p.undo_stack.size(), core::kUndoLimit);
    EXPECT_EQ(p.undo_stack.front().tracks[0].gain_db, oldest_gain);

    // The redo entry the entry cleared comes back.
    ASSERT_TRUE(p.undo());
    p.tracks.edit(0).gain_db = start;
    gesture_back_to_start(g);
    EXPECT_EQ(p.undo_stack.size(), core::kUndoLimit - 1);
    EXPECT_EQ(p.redo_stack.size(), 1u);

    // Ended by an Undo: the entry was consumed, nothing is taken back.
    g.frame_end(p, true);
    g.record(p);
    p.tracks.edit(0).gain_db = 5.0f;
    g.end_for_undo();
    EXPECT_TRUE(g.ended());
    ASSERT_TRUE(p.undo());
    const std::size_t depth = p.undo_stack.size();
    g.frame_end(p, false);
    EXPECT_FALSE(g.ended());
    EXPECT_EQ(p.undo_stack.size(), depth);

    // A gesture whose project was replaced leaves the new one alone.
    g.record(p);
    core::Project other = p;
    other = core::Project(48000);
    other.undo_stack = p.undo_stack;
    g.frame_end(other, false);
    EXPECT_EQ(other.undo_stack.size(), p.undo_stack.size());
}
