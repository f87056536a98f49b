/*
 * Checks the searches for edit points and the splitting of a project into export segments at its
 * markers. next_marker_after and prev_marker_before look only for markers more than 16 frames from
 * a position; next_edit_point and prev_edit_point find clip starts and ends, on one track or on
 * all of them; and Project::marker_segments turns the markers into named segments that end at the
 * end of the audio. Positions near the top of the uint64 range check that the sums saturate rather
 * than wrap.
 */
#include <gtest/gtest.h>

#include <limits>

#include "quillet/core/edit_points.hpp"
#include "quillet/core/project.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

namespace {
// Used as a marker frame and near clip starts so that position + 16 and a clip's end saturate at
// this value.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
// Each marker gets a fresh id from next_object_id and the name m.
std::vector<Marker> markers_at(std::initializer_list<std::uint64_t> frames) {
    std::vector<Marker> out;
    for (auto f : frames)
        out.push_back({next_object_id(), f, "m", 0});
    return out;
}
}  // namespace

TEST(EditPoints, MarkerSearch) {
    // Deliberately unsorted: the searches do not rely on order.
    const auto markers = markers_at({1000, 116, 117, 5000, kMaxU64});
    struct Case {
        std::uint64_t position;
        std::optional<std::uint64_t> next, prev;
    };
    // A next marker must lie beyond position + 16 and a previous one must have marker + 16 below
    // the position: at 1016, 1000 + 16 is not below 1016, so 117 is found instead.
    const Case cases[] = {
        // 16 frames ahead is skipped, 17 is found.
        {100, 117, std::nullopt},
        {101, 1000, std::nullopt},
        {133, 1000, 116},           // 116 + 16 < 133
        {132, 1000, std::nullopt},  // 116 + 16 is not below 132
        {1016, 5000, 117},
        {1017, 5000, 1000},
        {kMaxU64 - 16, std::nullopt, 5000},  // the saturated sum still finds nothing beyond
        {kMaxU64, std::nullopt, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(next_marker_after(markers, c.position), c.next);
        EXPECT_EQ(prev_marker_before(markers, c.position), c.prev);
    }
    // With no markers there is nothing after any position.
    EXPECT_EQ(next_marker_after({}, 0), std::nullopt);
}

TEST(EditPoints, ClipEdges) {
    Project p;
    const auto t1 = add_track(p, {make_clip(1000, 500), make_clip(3000, 100)});
    const auto empty = add_track(p);
    // This clip starts 5 frames below the maximum, so its end, 100 frames on, saturates at
    // kMaxU64.
    add_track(p, {make_clip(200, 100), make_clip(kMaxU64 - 5, 100)});
    struct Case {
        std::uint64_t position;
        std::optional<std::uint64_t> scope;
        std::optional<std::uint64_t> next, prev;
    };
    // Frame 0 counts as a previous edge for any position past it; at 250 on all tracks the nearest
    // edges are the third track's clip start 200 and end 300.
    const Case cases[] = {
        {0, std::nullopt, 200, std::nullopt},
        {100, std::nullopt, 200, 0},  // before every clip: frame 0
        {250, std::nullopt, 300, 200},
        {1200, t1, 1500, 1000},
        {250, t1, 1000, 0},                   // the scoped track's edges only
        {250, empty, 300, 200},               // a track without clips: all tracks
        {250, 424'242'424'242ull, 300, 200},  // unknown track: all tracks
        {5000, std::nullopt, kMaxU64 - 5, 3100},
        {kMaxU64 - 5, std::nullopt, kMaxU64, 3100},  // the saturated end is an edge
        {kMaxU64, std::nullopt, std::nullopt, kMaxU64 - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << (c.scope ? " scoped" : ""));
        EXPECT_EQ(next_edit_point(p.tracks, c.position, c.scope), c.next);
        EXPECT_EQ(prev_edit_point(p.tracks, c.position, c.scope), c.prev);
    }
}

TEST(EditPoints, MarkerSegments) {
    struct M {
        std::uint64_t frame;
        const char* name;
    };
    // intro asks for a segment from frame 0 up to the first marker.
    struct Case {
        const char* what;
        std::vector<M> markers;
        bool intro;
        std::vector<ExportSegment> want;
    };
    // Names are trimmed of whitespace, Unicode spaces among it; a name left empty becomes Segment_
    // with the marker's place in frame order (the blank marker at 0 is first, so Segment_1). Of
    // markers sharing a frame only the last gives a segment, and a marker at 0 leaves no room for
    // an intro.
    const Case cases[] = {
        {"a marker of blanks at 0",
         {{48000, "  Chorus\t"}, {0, " \u3000 "}},
         true,
         {{"Segment_1", 0, 48000}, {"Chorus", 48000, 96000}}},
        {"intro before the first marker",
         {{1000, "A"}},
         true,
         {{"Intro", 0, 1000}, {"A", 1000, 96000}}},
        {"no intro unless asked", {{1000, "A"}}, false, {{"A", 1000, 96000}}},
        {"same frame: the first gives nothing",
         {{1000, "first"}, {1000, "second"}, {2000, ""}},
         false,
         {{"second", 1000, 2000}, {"Segment_3", 2000, 96000}}},
        {"markers at or past the end stop it",
         {{90000, "last"}, {96000, "end"}, {99000, "beyond"}},
         true,
         {{"Intro", 0, 90000}, {"last", 90000, 96000}}},
        {"only markers beyond the end: just the intro",
         {{100000, "x"}},
         true,
         {{"Intro", 0, 96000}}},
        {"unicode spaces trimmed, inner ones kept",
         {{0, "\u00a0Đoạn 1\u2003"}},
         false,
         {{"Đoạn 1", 0, 96000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        add_track(p, {make_clip(0, 96000)});
        for (const M& m : c.markers)
            p.markers.push_back({next_object_id(), m.frame, m.name, 0});
        EXPECT_EQ(p.marker_segments(c.intro), c.want);
    }
    // Markers without audio give no segments, and neither does audio without markers.
    Project none;
    none.markers = markers_at({0, 100});
    EXPECT_TRUE(none.marker_segments(true).empty());  // no audio
    add_track(none, {make_clip(0, 10)});
    none.markers.clear();
    EXPECT_TRUE(none.marker_segments(true).empty());  // no markers
}
