/*
 * Table-driven checks of the timeline zoom functions. Each case sets a view's scroll, zoom and
 * width, applies one zoom call, and compares the result: the zoom to a relative 1e-9, the scroll
 * to an absolute 1e-9, and the scroll must never fall below 0. Two further tests step in and then
 * out by paired factors and expect the same view back. The last test makes repeated steps at a
 * zoom limit and expects scroll and zoom unchanged bit for bit.
 */
#include "quillet/ui/timeline/zoom.hpp"
#include "project_fixtures.hpp"

namespace quillet::ui {
namespace {

struct ZoomCase {
    const char* name;
    // Starting view: scroll in seconds, zoom in pixels per second, width in pixels.
    double scroll;
    double zoom;
    float width;
    // What happens, and the view it must leave.
    void (*apply)(TimelineView&);
    double expect_scroll;
    double expect_zoom;
};

// Builds a 48000 Hz project with one clip track of seconds × 48000 samples. When seconds is 0 or
// less it adds no track at all, which is how the empty-project case is made.
core::Project project_of_seconds(double seconds) {
    core::Project p(48000);
    if (seconds > 0.0)
        testing::add_clip_track(p, 0, static_cast<std::uint64_t>(seconds * 48000.0));
    return p;
}

void fit(TimelineView& v, double seconds) {
    zoom_to_fit(v, project_of_seconds(seconds));
}

const ZoomCase kCases[] = {
    // Fitting the project: 85 % of max(width, 300) for at least 2 s, at most 4000 px/s.
    {"empty project fits as 2 s", 7.0, 50.0, 900.0f, [](TimelineView& v) { fit(v, 0.0); }, 0.0,
     382.5},
    {"0.1 s project fits as 2 s", 0.0, 50.0, 900.0f, [](TimelineView& v) { fit(v, 0.1); }, 0.0,
     382.5},
    {"60 s project", 3.0, 50.0, 1200.0f, [](TimelineView& v) { fit(v, 60.0); }, 0.0, 17.0},
    {"10-hour project on a narrow view stops at 0.15", 0.0, 50.0, 100.0f,
     [](TimelineView& v) { fit(v, 36000.0); }, 0.0, 0.15},
    {"a fit never passes 4000 px/s", 0.0, 50.0, 20000.0f, [](TimelineView& v) { fit(v, 0.5); }, 0.0,
     4000.0},
    // Fitting a range: 84 %, starting 8 % of the width in.
    {"one second at 48 kHz", 0.0, 50.0, 1000.0f,
     [](TimelineView& v) { zoom_to_selection(v, 48000 * 10, 48000 * 11, 48000); },
     10.0 - 0.08 * 1000.0 / 840.0, 840.0},
    {"1 ms selection counts as 0.05 s", 0.0, 50.0, 900.0f,
     [](TimelineView& v) { zoom_to_selection(v, 0, 48, 48000); }, 0.0, 900.0 * 0.84 / 0.05},
    {"tiny range on a wide view stops at 24000 px/s", 0.0, 50.0, 3000.0f,
     [](TimelineView& v) { zoom_to_selection(v, 480000, 480048, 48000); }, 10.0 - 0.01, 24000.0},
    {"rate 0 counts as 1", 0.0, 50.0, 300.0f,
     [](TimelineView& v) { zoom_to_selection(v, 10, 20, 0); }, 10.0 - 0.08 * 300.0 / 25.2, 25.2},
    {"an inverted range counts as 0.05 s", 0.0, 50.0, 300.0f,
     [](TimelineView& v) { zoom_to_selection(v, 96000, 48000, 48000); }, 2.0 - 0.08 * 300 / 5040,
     5040.0},
    // Steps about the centre.
    {"command step in keeps the centre", 10.0, 100.0, 800.0f,
     [](TimelineView& v) { zoom_about_centre(v, kCommandZoomIn); }, 14.0 - 400.0 / 140.0, 140.0},
    {"key step out", 10.0, 100.0, 800.0f,
     [](TimelineView& v) { zoom_about_centre(v, kKeyZoomOut); },
     14.0 - 400.0 / (100.0 * 0.7407407407407407), 100.0 * 0.7407407407407407},
    {"stepping in at 24000 changes nothing", 2.0, 24000.0, 800.0f,
     [](TimelineView& v) { zoom_about_centre(v, kCommandZoomIn); }, 2.0, 24000.0},
    {"stepping out near 0.15 stops there", 0.0, 0.2, 800.0f,
     [](TimelineView& v) { zoom_about_centre(v, kCommandZoomOut); }, 0.0, 0.15},
    {"stepping out near the start keeps the scroll at 0", 1.0, 100.0, 800.0f,
     [](TimelineView& v) { zoom_about_centre(v, kCommandZoomOut); }, 0.0, 100.0 / 1.4},
    // About a point.
    {"the time under the pointer stays", 5.0, 100.0, 800.0f,
     [](TimelineView& v) { zoom_about_point(v, 200.0f, 2.0); }, 6.0, 200.0},
    {"about a point, limited and kept right of 0", 0.5, 20000.0, 800.0f,
     [](TimelineView& v) { zoom_about_point(v, 0.0f, 1e-9); }, 0.5, 0.15},
    {"about a point near the start", 0.5, 100.0, 800.0f,
     [](TimelineView& v) { zoom_about_point(v, 100.0f, 0.25); }, 0.0, 25.0},
};

// A centre step keeps the middle time. Scroll 10, zoom 100 and width 800 put 14 s at the centre; a
// zoom of 140 then gives scroll 14 − 400/140. For scroll 1 stepping out, 5 − 400/71.4 ≈ −0.6, so
// the scroll is held at 0.
TEST(Zoom, FormulasAndLimits) {
    for (const ZoomCase& c : kCases) {
        // A fresh view per case, so nothing carries over from the case before.
        TimelineView v;
        v.scroll_seconds = c.scroll;
        v.pixels_per_second = c.zoom;
        v.view_width = c.width;
        // A point step keeps the time under the pointer. Scroll 5, zoom 100 and x 200 put 7 s
        // there; at zoom 200 the scroll becomes 7 − 200/200 = 6.
        c.apply(v);
        EXPECT_NEAR(v.pixels_per_second, c.expect_zoom, 1e-9 * c.expect_zoom) << c.name;
        EXPECT_NEAR(v.scroll_seconds, c.expect_scroll, 1e-9) << c.name;
        // Checked for every case, not only those expecting a scroll of 0.
        EXPECT_GE(v.scroll_seconds, 0.0) << c.name;
    }
}

TEST(Zoom, StepInThenOutReturnsToTheSameView) {
    // Each pair holds an in factor and its out factor. Five steps of each must cancel to within
    // 1e-9, so each out step has to undo its in step, scroll included.
    for (auto [in, out] : {std::pair{kCommandZoomIn, kCommandZoomOut}, {kKeyZoomIn, kKeyZoomOut}}) {
        TimelineView v;
        v.scroll_seconds = 30.0;
        v.pixels_per_second = 120.0;
        v.view_width = 900.0f;
        for (int i = 0; i < 5; ++i)
            zoom_about_centre(v, in);
        for (int i = 0; i < 5; ++i)
            zoom_about_centre(v, out);
        EXPECT_NEAR(v.pixels_per_second, 120.0, 1e-9);
        EXPECT_NEAR(v.scroll_seconds, 30.0, 1e-9);
    }
}

TEST(Zoom, AtALimitStepsLeaveTheViewExactlyAsItWas) {
    // 0.001 s is a scroll that a trip through the centre time and back changes
    // in its last bit.
    struct Case {
        double zoom;
        double factor;
    };
    // Each view starts exactly at a limit and steps further past it, where the zoom cannot change.
    for (const Case c :
         {Case{kMaxPixelsPerSecond, kCommandZoomIn}, Case{kMaxPixelsPerSecond, kKeyZoomIn},
          Case{kMinPixelsPerSecond, kCommandZoomOut}}) {
        TimelineView v;
        v.scroll_seconds = 0.001;
        v.pixels_per_second = c.zoom;
        v.view_width = 900.0f;
        // Centre and point steps alternate twenty times each, so both functions must leave the
        // view untouched when the zoom is clamped.
        for (int i = 0; i < 20; ++i) {
            zoom_about_centre(v, c.factor);
            zoom_about_point(v, 333.0f, c.factor);
        }
        // EXPECT_EQ rather than a tolerance, so a scroll recomputed through the centre time fails.
        EXPECT_EQ(v.scroll_seconds, 0.001) << c.zoom;
        EXPECT_EQ(v.pixels_per_second, c.zoom);
    }
}

}  // namespace
}  // namespace quillet::ui
