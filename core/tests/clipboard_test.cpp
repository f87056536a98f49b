#include <gtest/gtest.h>

#include "quillet/core/project.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

TEST(Clipboard, CopyTakesThePiecesUnderTheSelection) {
    Project p;
    Clip a = make_clip(0, 1000, 300);
    a.fade_in_frames = 100;
    a.fade_out_frames = 100;
    a.gain_db = -4.0f;
    a.muted = true;
    add_track(p, {a, make_clip(1500, 100)});
    add_track(p);
    add_track(p, {make_clip(900, 50)});
    p.selection = Selection{std::nullopt, 400, 1550};
    const DeepState before(p);
    const std::uint64_t first_id = next_object_id();

    const auto board = p.copy_selection();
    ASSERT_TRUE(board);
    EXPECT_EQ(DeepState(p), before);
    EXPECT_EQ(p.revision, 1u);
    EXPECT_EQ(board->length, 1150u);
    ASSERT_EQ(board->entries.size(), 3u);
    const ClipboardEntry& piece = board->entries[0];
    // Cut in the middle: the piece starts at the first copied frame, without a
    // fade at the cut, and keeps the fade-out of the clip's end it still has.
    EXPECT_EQ(piece.track_offset, 0u);
    EXPECT_EQ(piece.clip.timeline_start, 0u);
    EXPECT_EQ(piece.clip.source_offset, 700u);
    EXPECT_EQ(piece.clip.length, 600u);
    EXPECT_EQ(piece.clip.fade_in_frames, 0u);
    EXPECT_EQ(piece.clip.fade_out_frames, 100u);
    EXPECT_EQ(piece.clip.gain_db, -4.0f);
    EXPECT_TRUE(piece.clip.muted);
    EXPECT_EQ(piece.clip.asset, a.asset);
    EXPECT_GT(piece.clip.id, first_id);
    EXPECT_EQ(board->entries[1].clip.timeline_start, 1100u);
    EXPECT_EQ(board->entries[1].clip.length, 50u);
    // From all tracks the offset is the source track's index.
    EXPECT_EQ(board->entries[2].track_offset, 2u);
    EXPECT_EQ(board->entries[2].clip.timeline_start, 500u);

    // One track: offsets are 0 whatever its index.
    p.selection = Selection{p.tracks[2].id, 0, 2000};
    const auto one = p.copy_selection();
    ASSERT_TRUE(one);
    ASSERT_EQ(one->entries.size(), 1u);
    EXPECT_EQ(one->entries[0].track_offset, 0u);
}

TEST(Clipboard, CopyGivesNothing) {
    Project p;
    add_track(p, {make_clip(1000, 100)});
    const std::optional<Selection> selections[] = {
        std::nullopt,
        Selection{std::nullopt, 500, 500},          // invalid
        Selection{std::nullopt, 0, 1000},           // touches the clip's start only
        Selection{std::nullopt, 1100, 2000},        // from the clip's end on
        Selection{987'654'321'123ull, 1000, 1100},  // no such track
    };
    for (const auto& s : selections) {
        p.selection = s;
        EXPECT_FALSE(p.copy_selection());
        EXPECT_FALSE(p.cut_selection());
        EXPECT_TRUE(p.undo_stack.empty());
        EXPECT_EQ(p.revision, 1u);
    }
}

TEST(Clipboard, CutDeletesWithRipple) {
    Project p;
    add_track(p, {make_clip(0, 1000), make_clip(2000, 500)});
    p.selection = Selection{std::nullopt, 200, 600};
    const auto board = p.cut_selection();
    ASSERT_TRUE(board);
    EXPECT_EQ(board->entries.size(), 1u);
    EXPECT_EQ(spans(p.tracks[0]),
              (decltype(spans(p.tracks[0])){{0, 200}, {200, 400}, {1600, 500}}));
    EXPECT_FALSE(p.selection);
    EXPECT_EQ(p.undo_stack.size(), 1u);
    EXPECT_EQ(p.revision, 2u);
}

TEST(Clipboard, PasteCreatesOnlyTheTracksItNeeds) {
    Project p;
    for (int i = 0; i < 3; ++i)
        add_track(p);
    std::vector<ClipboardEntry> entries = {{0, make_clip(0, 100)}, {1, make_clip(50, 100)}};
    entries[0].clip.fade_in_frames = 10;

    ASSERT_TRUE(p.paste_clips(1000, 2, entries));
    EXPECT_EQ(p.revision, 2u);
    EXPECT_TRUE(p.dirty);
    ASSERT_EQ(p.tracks.size(), 4u);
    EXPECT_EQ(p.tracks[3].name, "Track 4");
    EXPECT_EQ(p.tracks[3].color, kTrackPalette[3]);
    EXPECT_EQ(spans(p.tracks[2]), (decltype(spans(p.tracks[2])){{1000, 100}}));
    EXPECT_EQ(spans(p.tracks[3]), (decltype(spans(p.tracks[3])){{1050, 100}}));
    EXPECT_EQ(p.tracks[2].clips[0].fade_in_frames, 10u);
    EXPECT_NE(p.tracks[2].clips[0].id, entries[0].clip.id);
    // The new track's id is drawn before the clip pasted onto it.
    EXPECT_LT(p.tracks[3].id, p.tracks[3].clips[0].id);

    // Pasting again gives new ids; an undo removes the created track too.
    ASSERT_TRUE(p.paste_clips(1000, 2, entries));
    EXPECT_NE(p.tracks[2].clips[0].id, p.tracks[2].clips[1].id);
    ASSERT_TRUE(p.undo());
    ASSERT_TRUE(p.undo());
    EXPECT_EQ(p.tracks.size(), 3u);
    EXPECT_FALSE(p.paste_clips(0, 0, {}));
    EXPECT_EQ(p.redo_stack.size(), 2u);
}

// Every pasted clip gets the crossfade pass, one after another: the result must
// equal pasting the clips one at a time.
TEST(Clipboard, PasteCrossfadesLikeOneClipAtATime) {
    Project base;
    add_track(base, {make_clip(0, 1000), make_clip(1800, 1000)});
    std::vector<ClipboardEntry> entries = {
        {0, make_clip(0, 600)}, {0, make_clip(300, 500)}, {0, make_clip(500, 2000)}};
    Project at_once = base;
    ASSERT_TRUE(at_once.paste_clips(700, 0, entries));
    Project one_by_one = base;
    for (const auto& e : entries) {
        ASSERT_TRUE(one_by_one.paste_clips(700, 0, std::span(&e, 1)));
    }
    ASSERT_EQ(at_once.tracks[0].clips.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Clip& a = clip_at(at_once, 0, i);
        const Clip& b = clip_at(one_by_one, 0, i);
        EXPECT_EQ(a.timeline_start, b.timeline_start);
        EXPECT_EQ(a.fade_in_frames, b.fade_in_frames);
        EXPECT_EQ(a.fade_out_frames, b.fade_out_frames);
    }
    EXPECT_EQ(clip_at(at_once, 0, 0).fade_out_frames, 300u);
}
