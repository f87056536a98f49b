// The FX panel over whole headless frames of the program's update: its
// gestures make one undo entry each, holding the state from before them, and
// every frame with a change raises the revision once.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"

using namespace quillet;
using namespace quillet::ui;
using gui::Vec2;
using quillet::ui::testing::AppFixture;

namespace {

struct FxPanelUndo : ::testing::Test {
    AppFixture f;
    std::uint64_t track_id = 0;

    core::Project& project() { return f.app->project; }
    const settings::TrackFxConfig& fx() { return project().tracks[0].fx; }
    const FxPanelLayout& layout() { return f.app->fx_panel_layout; }

    void SetUp() override {
        track_id = ui::testing::add_clip_track(project(), 0, 4800);
        f.frame();
        f.frame();
        ASSERT_TRUE(layout().eq_graph);
        ASSERT_EQ(project().undo_stack.size(), 1u);
    }

    void at(Vec2 p, bool down) {
        gui::FrameInput in;
        in.pointer = p;
        in.button_down[0] = down;
        f.frame(std::move(in));
    }
    void click(Vec2 p) {
        at(p, false);
        at(p, true);
        at(p, false);
    }
    void command(CommandKind kind) { run_command(*f.app, *f.gui, Command{kind, 0}); }

    // The EQ knobs sit in five equal columns under the graph, which is as wide
    // as the card's content: a knob's centre is 7 + 2 + 14 points below it.
    Vec2 eq_knob(int column) {
        const gui::Rect g = *layout().eq_graph;
        const float width = g.width() / 5.0f;
        return {g.min.x + width * (static_cast<float>(column) + 0.5f), g.max.y + 23.0f};
    }
    Vec2 section_switch(FxSection s) {
        const gui::Rect h = *layout().section_headers[static_cast<std::size_t>(s)];
        return {h.min.x + 14.0f, h.center().y};
    }
    // The heading row's chips from its right edge: "Bypass", then "Vocal Chain".
    Vec2 heading_chip(int index) {
        const gui::Rect h = *layout().heading_row;
        const gui::Style& style = f.gui->style();
        float right = h.max.x;
        for (int i = 0; i < index; ++i) {
            const auto label = i == 0 ? texts::kTrackBypassChip(Language::English)
                                      : texts::kVocalChainChip(Language::English);
            right -= f.gui->text_size(label, gui::FontId::proportional(10.5f)).x +
                     2.0f * style.button_padding.x + 4.0f;
        }
        return {right - 6.0f, h.center().y};
    }
    // A drag of the knob `column`: pressed, then `frames` frames 6 points
    // further up each, released on the last.
    void knob_drag_up(int column, int frames, bool release = true) {
        const Vec2 k = eq_knob(column);
        at(k, false);
        at(k, true);
        for (int i = 1; i <= frames; ++i)
            at({k.x, k.y - 6.0f * static_cast<float>(i)}, true);
        if (release)
            at({k.x, k.y - 6.0f * static_cast<float>(frames)}, false);
    }
};

}  // namespace

TEST_F(FxPanelUndo, ATenFrameKnobDragIsOneEntryAndEveryChangedFrameOneRevision) {
    const std::uint64_t revision = project().revision;
    knob_drag_up(1, 10);
    const float turned = fx().eq.low_gain_db;
    EXPECT_GT(turned, 5.0f);
    EXPECT_EQ(project().undo_stack.size(), 2u);
    EXPECT_EQ(project().revision, revision + 10);
    EXPECT_TRUE(project().dirty);

    command(CommandKind::Undo);
    EXPECT_EQ(fx().eq.low_gain_db, 0.0f);
    command(CommandKind::Redo);
    EXPECT_EQ(fx().eq.low_gain_db, turned);
}

TEST_F(FxPanelUndo, UndoingAKnobTurnKeepsAnEarlierClipMove) {
    const std::uint64_t clip = project().tracks[0].clips[0].id;
    ASSERT_TRUE(project().nudge_clip(track_id, clip, 480));
    f.frame();
    knob_drag_up(2, 4);
    const float turned = fx().eq.mid_gain_db;
    ASSERT_GT(turned, 1.0f);
    command(CommandKind::Undo);
    EXPECT_EQ(fx().eq.mid_gain_db, 0.0f);
    EXPECT_EQ(project().tracks[0].clips[0].timeline_start, 480u);
    command(CommandKind::Redo);
    EXPECT_EQ(fx().eq.mid_gain_db, turned);
    EXPECT_EQ(project().tracks[0].clips[0].timeline_start, 480u);
}

TEST_F(FxPanelUndo, SwitchesMakeAnEntryPerFlip) {
    ASSERT_FALSE(fx().eq.enabled);
    click(section_switch(FxSection::ParametricEq));
    EXPECT_TRUE(fx().eq.enabled);
    click(section_switch(FxSection::ParametricEq));
    EXPECT_FALSE(fx().eq.enabled);
    EXPECT_EQ(project().undo_stack.size(), 3u);
    command(CommandKind::Undo);
    EXPECT_TRUE(fx().eq.enabled);

    // The "Gate & De-Esser" switch writes both units, and opens the section.
    ASSERT_FALSE(f.app->fx_open(FxSection::GateAndDeEsser));
    click(section_switch(FxSection::GateAndDeEsser));
    EXPECT_TRUE(fx().gate.enabled);
    EXPECT_TRUE(fx().deesser.enabled);
    EXPECT_TRUE(f.app->fx_open(FxSection::GateAndDeEsser));
    f.frame();
    click(section_switch(FxSection::GateAndDeEsser));
    EXPECT_FALSE(fx().gate.enabled);
    EXPECT_FALSE(fx().deesser.enabled);
    EXPECT_TRUE(f.app->fx_open(FxSection::GateAndDeEsser));
}

TEST_F(FxPanelUndo, ADoubleClickOnAKnobAtItsDefaultMakesNoEntry) {
    const std::uint64_t revision = project().revision;
    const Vec2 k = eq_knob(3);
    for (int i = 0; i < 2; ++i) {
        at(k, true);
        at(k, false);
    }
    EXPECT_EQ(fx().eq.high_gain_db, 0.0f);
    // A change by the Part's rule (the revision rises), but nothing to undo.
    EXPECT_GT(project().revision, revision);
    EXPECT_EQ(project().undo_stack.size(), 1u);
}

TEST_F(FxPanelUndo, AnUndoMidDragEndsTheDrag) {
    knob_drag_up(1, 5, false);
    ASSERT_GT(fx().eq.low_gain_db, 2.0f);
    command(CommandKind::Undo);
    EXPECT_EQ(fx().eq.low_gain_db, 0.0f);
    const Vec2 k = eq_knob(1);
    for (int i = 6; i <= 12; ++i)
        at({k.x, k.y - 6.0f * static_cast<float>(i)}, true);
    at({k.x, k.y - 72.0f}, false);
    EXPECT_EQ(fx().eq.low_gain_db, 0.0f);
    EXPECT_EQ(project().undo_stack.size(), 1u);
    EXPECT_EQ(project().redo_stack.size(), 1u);
}

TEST_F(FxPanelUndo, BypassIsOneStepAndVocalChainOpensItsSections) {
    click(heading_chip(1));
    EXPECT_TRUE(fx().compressor.enabled);
    EXPECT_EQ(fx().deesser.max_reduction_db, 8.0f);
    EXPECT_TRUE(f.app->fx_open(FxSection::Compressor));
    EXPECT_TRUE(f.app->fx_open(FxSection::GateAndDeEsser));
    EXPECT_EQ(project().undo_stack.size(), 2u);

    // The opened sections make the page scroll: the scroll bar takes its
    // width from the next frame on.
    f.frame();
    click(heading_chip(0));
    EXPECT_EQ(fx(), settings::TrackFxConfig{});
    EXPECT_EQ(project().undo_stack.size(), 3u);
    // A second "Bypass" changes nothing more: still a change to the mix, no
    // entry.
    const std::uint64_t revision = project().revision;
    click(heading_chip(0));
    EXPECT_EQ(project().revision, revision + 1);
    EXPECT_EQ(project().undo_stack.size(), 3u);

    command(CommandKind::Undo);
    EXPECT_TRUE(fx().compressor.enabled);
    EXPECT_TRUE(fx().gate.enabled);
}

TEST_F(FxPanelUndo, OpenSectionsAreSharedByAllTracks) {
    ui::testing::add_clip_track(project(), 0, 4800);
    f.frame();
    click(heading_chip(1));  // "Vocal Chain" on the first track opens three sections
    f.app->timeline_view.selected_track = project().tracks[1].id;
    f.frame();
    EXPECT_TRUE(f.app->fx_open(FxSection::Compressor));
    EXPECT_TRUE(layout().section_headers[static_cast<std::size_t>(FxSection::Compressor)]);
    EXPECT_FALSE(project().tracks[1].fx.compressor.enabled);
}

// The master page keeps the same rule: a heading chip, a section switch and a
// knob drag make one entry each, and Undo takes them back in turn.
TEST_F(FxPanelUndo, MasterPageGesturesAreOneEntryEach) {
    f.app->master_tab = true;
    f.app->fx_section_open[static_cast<std::size_t>(FxSection::MasterEq)] = true;
    f.frame();
    f.frame();
    ASSERT_TRUE(layout().heading_row);
    ASSERT_TRUE(layout().eq_graph);
    const settings::MasterBusConfig fresh = project().master_fx;
    const std::size_t entries = project().undo_stack.size();

    // The heading row's chips from its right edge: "Bypass", "Podcast", "Stream".
    const auto master_chip = [&](int index) {
        const gui::Rect h = *layout().heading_row;
        const std::string_view labels[] = {texts::kMasterBypassChip(Language::English), "Podcast"};
        float right = h.max.x;
        for (int i = 0; i < index; ++i)
            right -= f.gui->text_size(labels[i], gui::FontId::proportional(10.5f)).x +
                     2.0f * f.gui->style().button_padding.x + 4.0f;
        return Vec2{right - 6.0f, h.center().y};
    };
    click(master_chip(1));
    EXPECT_TRUE(project().master_fx.limiter.enabled);
    EXPECT_EQ(project().master_fx.eq.mid_freq_hz, 3000.0f);
    EXPECT_TRUE(f.app->fx_open(FxSection::TruePeakLimiter));
    EXPECT_EQ(project().undo_stack.size(), entries + 1);
    const settings::MasterBusConfig podcast = project().master_fx;
    f.frame();

    // MID, the third of the master EQ's five knobs, 6 + 2 + 13 points under the graph.
    const gui::Rect g = *layout().eq_graph;
    const Vec2 mid{g.min.x + g.width() / 5.0f * 2.5f, g.max.y + 21.0f};
    at(mid, false);
    at(mid, true);
    for (int i = 1; i <= 6; ++i)
        at({mid.x, mid.y - 6.0f * static_cast<float>(i)}, true);
    at({mid.x, mid.y - 36.0f}, false);
    const float turned = project().master_fx.eq.mid_gain_db;
    EXPECT_GT(turned, podcast.eq.mid_gain_db + 2.0f);
    EXPECT_EQ(project().undo_stack.size(), entries + 2);

    click(section_switch(FxSection::MasterGlueCompressor));
    EXPECT_FALSE(project().master_fx.compressor.enabled);
    EXPECT_EQ(project().undo_stack.size(), entries + 3);

    click(master_chip(0));
    EXPECT_EQ(project().master_fx, fresh);
    EXPECT_EQ(project().undo_stack.size(), entries + 4);

    command(CommandKind::Undo);
    EXPECT_FALSE(project().master_fx.compressor.enabled);
    EXPECT_TRUE(project().master_fx.eq.enabled);
    command(CommandKind::Undo);
    EXPECT_TRUE(project().master_fx.compressor.enabled);
    EXPECT_EQ(project().master_fx.eq.mid_gain_db, turned);
    command(CommandKind::Undo);
    EXPECT_EQ(project().master_fx, podcast);
    command(CommandKind::Undo);
    EXPECT_EQ(project().master_fx, fresh);
}
