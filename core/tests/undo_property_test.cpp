// Random sequences of edits on random projects: every undo must give back
// exactly the state before its edit, every redo the state after it, and an
// edit that reports nothing to do must leave no trace at all.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "quillet/core/project.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

namespace {

// Builds projects and edits from one seeded mt19937_64, so a seed always replays the same project
// and the same sequence of calls; every draw advances the one generator, so adding or reordering a
// draw changes every later choice.
class RandomEdits {
  public:
    explicit RandomEdits(std::uint64_t seed) : rng_(seed) {}

    // Yields 0 .. n-1, and 0 for n = 0 instead of taking a remainder by zero; below(3) picks one
    // of the three rates.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : rng_() % n; }
    bool coin() { return rng_() & 1; }

    Project make_project() {
        static const std::uint32_t rates[] = {8000, 44100, 48000};
        Project p(rates[below(3)]);
        p.auto_crossfade = coin();
        // One to five tracks, each with 0 to 12 clips, so empty tracks occur.
        const std::size_t track_count = 1 + below(5);
        for (std::size_t t = 0; t < track_count; ++t) {
            std::vector<Clip> clips;
            const std::size_t clip_count = below(13);
            for (std::size_t c = 0; c < clip_count; ++c) {
                // Start 0 .. 19999, length 1 .. 3000, source offset 0 .. 4999: about half the
                // clips use the 20000-frame asset with zeros, so zero-crossing snaps have
                // somewhere to move.
                Clip clip = make_clip(below(20000), 1 + below(3000), below(5000),
                                      coin() ? shared_asset() : zero_asset());
                clip.fade_in_frames = coin() ? 0 : below(2000);
                clip.fade_out_frames = coin() ? 0 : below(2000);
                // Muted with a chance of one in five; gain 0 to -11 dB.
                clip.muted = below(5) == 0;
                clip.gain_db = -static_cast<float>(below(12));
                clips.push_back(clip);
            }
            // Tracks are built sorted by start, the order expect_invariants checks after each
            // edit.
            sort_clips_by_start(clips);
            add_track(p, std::move(clips));
        }
        // Counts m down from a draw of 0 .. 4, so zero to four markers.
        for (std::size_t m = below(5); m > 0; --m) {
            p.markers.push_back(
                {next_object_id(), below(25000), "m", static_cast<std::uint8_t>(m)});
        }
        sort_markers_by_frame(p.markers);
        p.selection = random_selection(p);
        return p;
    }

    // Mostly real track and clip ids, sometimes ids that match nothing.
    std::uint64_t track_id(const Project& p) {
        // One time in ten, or with no tracks, returns an id that matches nothing, driving the
        // edits down their nothing-to-do path.
        if (p.tracks.empty() || below(10) == 0)
            return 999'999'999'999ull;
        return p.tracks[below(p.tracks.size())].id;
    }
    std::uint64_t clip_id(const Project& p, std::uint64_t track) {
        const Track* t = p.tracks.find(track);
        if (!t || t->clips.empty() || below(10) == 0)
            return 888'888'888'888ull;
        return t->clips[below(t->clips.size())].id;
    }
    std::uint64_t position() { return below(25000); }
    // Half the time no scope (all tracks), otherwise one track id, which may match nothing.
    TrackScope scope(const Project& p) {
        if (coin())
            return std::nullopt;
        return track_id(p);
    }
    std::optional<Selection> random_selection(const Project& p) {
        if (below(4) == 0)
            return std::nullopt;
        // No selection one time in four; the end is 0 .. 7999 frames past the start, so an empty
        // selection (end equal to start) can occur.
        const std::uint64_t a = position();
        return Selection{scope(p), a, a + below(8000)};
    }

    // One call of some operation, possibly one that finds nothing to do.
    void edit(Project& p, std::optional<Clipboard>& board) {
        // Draws 0 .. 14: cases 0 to 13, and 14 falls to default, which only changes the selection.
        switch (below(15)) {
            case 0: {
                const auto t = track_id(p);
                // Shift of -5000 .. 4999 frames.
                p.nudge_clip(t, clip_id(p, t), static_cast<std::int64_t>(below(10000)) - 5000);
                break;
            }
            case 1: {
                const auto t = track_id(p);
                p.remove_clip(t, clip_id(p, t));
                break;
            }
            case 2: {
                const auto s = random_selection(p);
                // A missing selection becomes a default Selection.
                p.delete_range(s.value_or(Selection{}), coin());
                break;
            }
            case 3: {
                const auto t = track_id(p);
                p.duplicate_clip(t, clip_id(p, t));
                break;
            }
            case 4:
                p.split_at(position(), scope(p));
                break;
            case 5:
                p.trim_clip_end_at(position(), scope(p), coin());
                break;
            case 6:
                p.trim_clip_start_at(position(), scope(p), coin());
                break;
            case 7:
                p.quick_fade(position(), scope(p), coin());
                break;
            case 8:
                // The clipboard is replaced only when something was copied, so an earlier one
                // survives an empty copy.
                if (auto copied = p.copy_selection())
                    board = std::move(copied);
                break;
            case 9:
                if (auto cut = p.cut_selection())
                    board = std::move(cut);
                break;
            case 10:
                if (board) {
                    // The target index runs up to two past the last track.
                    p.paste_clips(position(), below(p.tracks.size() + 2), board->entries);
                } else {
                    p.paste_clips(position(), 0, {});
                }
                break;
            case 11:
                p.add_track_with_asset(coin() ? shared_asset() : zero_asset(), position());
                break;
            case 12:
                // Edits made elsewhere under the same protocol: automation,
                // markers, master settings, a selection change.
                if (!p.tracks.empty()) {
                    // The outside-edit protocol: push_undo before changing anything, mark_changed
                    // after, giving exactly one new entry and one revision step.
                    p.push_undo();
                    Track& t = p.tracks.edit(below(p.tracks.size()));
                    t.set_automation_point(position(), static_cast<float>(below(80)) - 70.0f);
                    p.markers.push_back({next_object_id(), position(), "new", 0});
                    sort_markers_by_frame(p.markers);
                    p.master_gain_db = static_cast<float>(below(12)) - 6.0f;
                    p.master_fx.compressor.enabled = coin();
                    p.selection = random_selection(p);
                    p.mark_changed();
                }
                break;
            case 13: {
                // Changes outside the undoable state.
                p.auto_crossfade = coin();
                p.snap_zero_crossing = coin();
                p.mark_changed();
                break;
            }
            default:
                p.selection = random_selection(p);
                break;
        }
    }

    static const AssetRef& zero_asset() {
        static const AssetRef asset =
            make_asset(20000, {150, 1200, 1900, 2500, 4000, 4001, 7000, 9000, 12000, 15000, 19999});
        return asset;
    }

  private:
    std::mt19937_64 rng_;
};

// Every track, clip and marker id is unique across the whole project, clips and markers are sorted
// by position, and every clip holds an asset.
void expect_invariants(const Project& p) {
    std::set<std::uint64_t> ids;
    for (const Track& t : p.tracks) {
        EXPECT_TRUE(ids.insert(t.id).second) << "track id " << t.id;
        for (std::size_t i = 0; i < t.clips.size(); ++i) {
            EXPECT_TRUE(ids.insert(t.clips[i].id).second) << "clip id " << t.clips[i].id;
            if (i > 0) {
                EXPECT_LE(t.clips[i - 1].timeline_start, t.clips[i].timeline_start);
            }
            EXPECT_TRUE(t.clips[i].asset);
        }
    }
    for (std::size_t i = 0; i < p.markers.size(); ++i) {
        EXPECT_TRUE(ids.insert(p.markers[i].id).second);
        if (i > 0) {
            EXPECT_LE(p.markers[i - 1].frame, p.markers[i].frame);
        }
    }
}

}  // namespace

TEST(UndoProperty, UndoAllThenRedoAllOnRandomEdits) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RandomEdits random(seed);
        Project p = random.make_project();
        std::optional<Clipboard> board;
        std::vector<DeepState> before;  // the state just before each undoable edit
        // At most kUndoLimit undoable edits, so no entry is dropped and every recorded edit can be
        // undone; the 2000-call cap ends a run in which edits keep finding nothing to do.
        const std::size_t limit = 1 + random.below(kUndoLimit);
        std::size_t calls = 0;
        while (before.size() < limit && calls++ < 2000) {
            const DeepState state(p);
            const std::uint64_t revision = p.revision;
            const std::size_t depth = p.undo_stack.size();
            random.edit(p, board);
            // An edit counts as undoable only if it grew the undo stack; depth stays below
            // kUndoLimit here, so a push always shows as growth.
            if (p.undo_stack.size() == depth) {
                // Nothing undoable happened: the undoable state is as it was,
                // apart from selection changes made between edits.
                DeepState now(p);
                // The default case changes the selection without an entry, so the selection is
                // left out of the comparison.
                now.selection = state.selection;
                ASSERT_EQ(now, state);
                EXPECT_LE(p.revision, revision + 1);
            } else {
                ASSERT_EQ(p.undo_stack.size(), depth + 1);
                EXPECT_EQ(p.revision, revision + 1);
                EXPECT_TRUE(p.redo_stack.empty());
                // Recorded to be compared with the state after this edit is undone.
                before.push_back(state);
            }
            expect_invariants(p);
        }
        const DeepState end(p);

        // Undoes in reverse, k running from before.size() - 1 down to 0.
        for (std::size_t k = before.size(); k-- > 0;) {
            ASSERT_TRUE(p.undo());
            ASSERT_EQ(DeepState(p), before[k]) << "undo of edit " << k;
        }
        // Everything recorded is undone, so the stack must be empty.
        EXPECT_FALSE(p.undo());
        for (std::size_t k = 0; k < before.size(); ++k) {
            ASSERT_TRUE(p.redo());
            // A redo gives the state the following undo started from.
            ASSERT_EQ(DeepState(p), k + 1 < before.size() ? before[k + 1] : end)
                << "redo of edit " << k;
        }
        EXPECT_FALSE(p.redo());
        // After all redos the project is back at the state the edits ended in.
        EXPECT_EQ(DeepState(p), end);
    }
}
