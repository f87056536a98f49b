#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "project_fixtures.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/timeline_panel.hpp"
#include "quillet/ui/timeline/track_header.hpp"
#include "quillet/ui/timeline/waveform_cache.hpp"

using namespace quillet;
using namespace quillet::ui;
using gui::Rect;

namespace {

// A mono asset whose sample i is `f(i)`.
template <class F>
core::AssetRef asset_of(std::size_t frames, F&& f, std::uint32_t rate = 48000) {
    std::vector<float> left(frames);
    std::vector<float> right(frames, 0.5f);
    for (std::size_t i = 0; i < frames; ++i)
        left[i] = f(i);
    auto a = core::Asset::from_stereo_samples("a", rate, left, right);
    EXPECT_TRUE(a.has_value());
    return a ? *a : nullptr;
}

core::Clip clip_at(std::uint64_t start, std::uint64_t length) {
    core::Clip c;
    c.id = 1;
    c.timeline_start = start;
    c.length = length;
    return c;
}

}  // namespace

TEST(TimelineLayout, RowsAndPanelAreas) {
    const float heights[] = {136.0f, 50.0f, 500.0f, NAN};
    const auto rows = layout_rows(heights, 10.0f);
    ASSERT_EQ(rows.size(), 5u);
    const float want_bottoms[] = {146.0f, 258.0f, 578.0f, 714.0f, 750.0f};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].bottom, want_bottoms[i]) << i;
    EXPECT_EQ(rows[1].top, 146.0f);

    EXPECT_TRUE(row_visible(100, 200, {{0, 150}, {10, 300}}));
    EXPECT_FALSE(row_visible(100, 150, {{0, 150}, {10, 300}}));
    EXPECT_FALSE(row_visible(300, 400, {{0, 150}, {10, 300}}));

    // A panel 300 wide still gives the lanes 100 points.
    const PanelGeometry narrow = panel_geometry({{0, 0}, {300, 400}});
    EXPECT_EQ(narrow.view_width, 100.0f);
    const PanelGeometry g = panel_geometry({{10, 20}, {1010, 620}});
    EXPECT_EQ(g.x0, 252.0f);
    EXPECT_EQ(g.view_width, 758.0f);
    EXPECT_EQ(g.lanes, (Rect{{10, 54}, {1010, 600}}));
    EXPECT_EQ(g.footer, (Rect{{10, 600}, {1010, 620}}));
    EXPECT_EQ(g.ruler, (Rect{{252, 20}, {1010, 54}}));
}

TEST(TimelineLayout, TimeAxisAndColours) {
    const TimeAxis axis{100.0f, 2.0, 50.0, 48000};
    EXPECT_FLOAT_EQ(axis.x(48000 * 3), 150.0f);
    EXPECT_EQ(axis.frame_at(150.0f), 48000u * 3);
    EXPECT_EQ(axis.frame_at(-1e6f), 0u);  // never left of the start
    // Halves away from zero.
    const TimeAxis unit{0.0f, 0.0, 1.0, 1};
    EXPECT_EQ(unit.frame_at(2.5f), 3u);
    // A rate of 0 counts as 1.
    const TimeAxis zero{0.0f, 0.0, 10.0, 0};
    EXPECT_FLOAT_EQ(zero.x(3), 30.0f);

    EXPECT_EQ(track_colour({255, 100, 0}, false), gui::Color::rgb(183, 72, 0));
    EXPECT_EQ(track_colour({255, 100, 0}, true), gui::Color::rgb(255, 100, 0));

    struct Step {
        double pps;
        double step;
    };
    const Step steps[] = {{24000, 0.01}, {7600, 0.01}, {7599, 0.02}, {120, 1},   {76, 1},
                          {75, 2},       {0.26, 300},  {0.2, 600},   {0.15, 600}};
    for (const Step& s : steps)
        EXPECT_EQ(grid_step(s.pps), s.step) << s.pps;
    const auto times = grid_times(2.5, 120.0, 240.0f);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 2.0);
    EXPECT_EQ(times.back(), 5.0);  // ≤ 2.5 + 2 + 1

    // Far out (a crafted project's extent reaches about 5e14 s) k + 1 rounds
    // to k at a 0.01 s step: a few distinct ticks, not thousands on one x.
    for (double scroll : {5e14, 4.5e13, 1e9}) {
        const auto far = grid_times(scroll, 24000.0, 1000.0f);
        EXPECT_LE(far.size(), 1000.0 / 76.0 + 3.0) << scroll;
        EXPECT_FALSE(far.empty()) << scroll;
        for (std::size_t i = 1; i < far.size(); ++i)
            EXPECT_GT(far[i], far[i - 1]) << scroll;
    }
    // Near the start the width decides: 1000 px at 76 px a step.
    EXPECT_EQ(grid_times(0.0, 76.0, 1000.0f).size(), 15u);
}

TEST(TimelineLayout, ClipGeometry) {
    const Rect lane{{242, 0}, {1242, 136}};
    const TimeAxis axis{242.0f, 0.0, 100.0, 1000};
    struct Case {
        std::uint64_t start, length, offset;
        bool visible;
        float vl, vr;
        std::uint64_t src_start, src_end;
    };
    const Case cases[] = {
        // Wholly inside: 1 s at 2 s.
        {2000, 1000, 0, true, 442, 542, 0, 1000},
        // Partly left of the view (scroll 0 puts frame 0 at the lane's edge):
        // starts at 0, so fully visible from the edge.
        {0, 500, 300, true, 242, 292, 300, 800},
        // Partly past the right edge: only the visible source frames.
        {9500, 2000, 0, true, 1192, 1242, 0, 500},
        // Wholly right of the lane.
        {20000, 100, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        core::Clip clip = clip_at(c.start, c.length);
        clip.source_offset = c.offset;
        const auto g = clip_layout(clip, lane, axis);
        ASSERT_EQ(g.has_value(), c.visible) << c.start;
        if (!g)
            continue;
        EXPECT_FLOAT_EQ(g->vl, c.vl) << c.start;
        EXPECT_FLOAT_EQ(g->vr, c.vr) << c.start;
        EXPECT_EQ(g->source_start, c.src_start) << c.start;
        EXPECT_EQ(g->source_end, c.src_end) << c.start;
        EXPECT_EQ(g->top, 4.0f);
        EXPECT_EQ(g->bottom, 132.0f);
        EXPECT_EQ(g->title_bottom, 22.0f);
    }
    // Names only on clips wider than 32 points.
    EXPECT_FALSE(clip_layout(clip_at(0, 320), lane, axis)->shows_name());
    EXPECT_TRUE(clip_layout(clip_at(0, 330), lane, axis)->shows_name());

    // A clip whose end would overflow 64 bits counts as ending at the last frame.
    const core::Clip huge = clip_at(std::numeric_limits<std::uint64_t>::max() - 10, 1000);
    // The view sits a few seconds before the last representable frame.
    const TimeAxis far{
        242.0f, static_cast<double>(std::numeric_limits<std::uint64_t>::max()) / 1000.0 - 5.0,
        100.0, 1000};
    const auto hg = clip_layout(huge, lane, far);
    ASSERT_TRUE(hg.has_value());
    EXPECT_GE(hg->x1, hg->x0);

    // Fades are clipped to the visible part: a 3 s fade-in of a clip starting
    // 1 s left of the view ends at its own x, never past the visible edge.
    const TimeAxis scrolled{242.0f, 1.0, 100.0, 1000};
    core::Clip faded = clip_at(0, 2000);
    faded.fade_in_frames = 3000;
    faded.fade_out_frames = 500;
    const auto fg = clip_layout(faded, lane, scrolled);
    const auto in = fade_in_shape(faded, *fg, scrolled);
    ASSERT_TRUE(in);
    EXPECT_FLOAT_EQ(in->line_to.x, fg->vr);  // min(fx, vr)
    EXPECT_FLOAT_EQ(in->line_from.x, 242.0f);
    const auto out = fade_out_shape(faded, *fg, scrolled);
    ASSERT_TRUE(out);
    EXPECT_FLOAT_EQ(out->line_from.x, 242.0f + 50.0f);
    core::Clip no_fade = clip_at(0, 2000);
    EXPECT_FALSE(fade_in_shape(no_fade, *fg, scrolled));
}

TEST(TimelineLayout, OverlapsSelectionPlayheadAndRecording) {
    const Rect lane{{242, 0}, {1242, 136}};
    const TimeAxis axis{242.0f, 0.0, 100.0, 1000};
    const auto mark = overlap_mark(clip_at(0, 2000), clip_at(1500, 2000), lane, axis);
    ASSERT_TRUE(mark);
    EXPECT_EQ(*mark, (Rect{{392, 22}, {442, 132}}));
    // Under 4 points visible: no mark; neighbours that only touch: none.
    EXPECT_FALSE(overlap_mark(clip_at(0, 2000), clip_at(1990, 100), lane, axis));
    EXPECT_FALSE(overlap_mark(clip_at(0, 2000), clip_at(2000, 100), lane, axis));

    std::optional<core::Selection> sel = core::Selection{std::nullopt, 1000, 3000};
    auto band = selection_band(sel, 7, lane, axis);
    ASSERT_TRUE(band);
    EXPECT_TRUE(band->has_fill);
    EXPECT_EQ(band->fill, (Rect{{342, 0}, {542, 136}}));
    sel->track_id = 8;
    EXPECT_FALSE(selection_band(sel, 7, lane, axis));
    EXPECT_TRUE(selection_band(sel, 8, lane, axis));
    sel = core::Selection{std::nullopt, 3000, 3000};
    EXPECT_FALSE(selection_band(sel, 7, lane, axis));

    EXPECT_EQ(playhead_x(1000, lane, axis), 342.0f);
    EXPECT_FALSE(playhead_x(200000, lane, axis));

    // A recording shorter than 256 frames is drawn 256 frames wide.
    const TimeAxis fine{242.0f, 0.0, 1000.0, 1000};
    const auto box = live_recording_box(100, 10, lane, fine);
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->width(), 256.0f);

    core::LivePeaks live;
    live.entries.resize(2);
    for (int i = 0; i < 4; ++i)
        live.entries[0].push_back(
            {-0.1f * static_cast<float>(i + 1), 0.1f * static_cast<float>(i + 1), 0.1f});
    // Two columns over 256 frames starting at the recording's start: two
    // 64-frame buckets each; a third column past what was written stays 0.
    const TimeAxis rec_axis{0.0f, 0.0, 1.0, 1};
    const auto columns = live_recording_columns(live, 0, {{0, 0}, {384, 100}}, rec_axis);
    ASSERT_EQ(columns.size(), 384u);
    EXPECT_FLOAT_EQ(columns[0].max, 0.1f);
    EXPECT_FLOAT_EQ(columns[255].max, 0.4f);
    EXPECT_EQ(columns[300], core::PeakEntry{});
}

TEST(TimelineLayout, FollowPlayheadAndWheelRules) {
    TimelineView view;
    view.view_width = 1000.0f;
    view.pixels_per_second = 100.0;
    // The playhead passed right − 40 (x0 0, right 1000): jump to 15 %.
    EXPECT_FALSE(follow_playhead(view, 48000 * 9, 48000, 0.0f, 1000.0f));
    const auto jump = follow_playhead(view, 4800 * 97, 48000, 0.0f, 1000.0f);
    ASSERT_TRUE(jump);
    EXPECT_NEAR(*jump, 9.7 - 1.5, 1e-9);
    view.scroll_seconds = 20.0;
    EXPECT_EQ(*follow_playhead(view, 48000, 48000, 0.0f, 1000.0f), 0.0);

    struct Case {
        ZoomPanInput in;
        ZoomPanAction action;
        double scroll;
        double pps;
    };
    ZoomPanInput pinch;
    pinch.zoom_factor = 2.0f;
    ZoomPanInput ctrl_wheel;
    ctrl_wheel.scroll_delta = {0, 50};
    ctrl_wheel.ctrl = true;
    ZoomPanInput horizontal;
    horizontal.scroll_delta = {100, 0};
    ZoomPanInput shift_wheel;
    shift_wheel.scroll_delta = {0, -100};
    shift_wheel.shift = true;
    ZoomPanInput plain_wheel;
    plain_wheel.scroll_delta = {0, 50};
    ZoomPanInput middle;
    middle.middle_down = true;
    middle.pointer_dx = -50.0f;
    const Case cases[] = {
        // Pinch about the pointer 100 px into the lanes: the time there stays.
        {pinch, ZoomPanAction::PinchZoom, 10.0 + 1.0 - 0.5, 200.0},
        {ctrl_wheel, ZoomPanAction::WheelZoom, 10.0 + 1.0 - 1.0 / 1.2, 120.0},
        {horizontal, ZoomPanAction::ScrollX, 9.0, 100.0},
        {shift_wheel, ZoomPanAction::ShiftScroll, 11.0, 100.0},
        // A plain vertical wheel is left to the rows' scroll area.
        {plain_wheel, ZoomPanAction::None, 10.0, 100.0},
        {middle, ZoomPanAction::MiddleDrag, 10.5, 100.0},
    };
    for (const Case& c : cases) {
        TimelineView v;
        v.scroll_seconds = 10.0;
        v.pixels_per_second = 100.0;
        EXPECT_EQ(apply_zoom_pan(v, c.in, 342.0f, 242.0f), c.action);
        EXPECT_NEAR(v.scroll_seconds, c.scroll, 1e-9);
        EXPECT_NEAR(v.pixels_per_second, c.pps, 1e-9);
    }
    // Scrolling never goes below 0.
    TimelineView v;
    v.scroll_seconds = 0.2;
    apply_zoom_pan(v, horizontal, 300.0f, 242.0f);
    EXPECT_EQ(v.scroll_seconds, 0.0);
}

TEST(WaveformCache, ColumnCountsAndSummaries) {
    struct Width {
        float width;
        std::uint64_t columns;
    };
    const Width widths[] = {{0.4f, 1},  {2.5f, 3}, {5000.0f, 2000},
                            {-3.0f, 1}, {NAN, 1},  {899.6f, 900}};
    for (const Width& w : widths)
        EXPECT_EQ(waveform_column_count(w.width), w.columns) << w.width;

    // Left channel: a ramp i / 10000; right channel constant (never read).
    const auto asset =
        asset_of(10000, [](std::size_t i) { return static_cast<float>(i) / 10000.0f; });
    std::vector<core::PeakEntry> out;
    // Raw samples at 63.9 frames a column; the pyramid's 64-frame level at 64.
    compute_waveform_columns(*asset, 0, 639, 10, out);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_FLOAT_EQ(out[0].min, 0.0f);
    EXPECT_FLOAT_EQ(out[0].max, 63.0f / 10000.0f);  // frames 0..63 (ceil(63.9))
    compute_waveform_columns(*asset, 0, 640, 10, out);
    EXPECT_EQ(out[1], asset->peaks().levels[0].entries[0][1]);
    // 1000 frames a column read the 256-frame level: a column starting at the
    // audio's end still takes the level's last, partial entry; one starting
    // past that entry is zero. An empty range stores nothing.
    compute_waveform_columns(*asset, 9000, 12000, 3, out);
    EXPECT_NE(out[0], core::PeakEntry{});
    EXPECT_EQ(out[1], asset->peaks().levels[1].entries[0][39]);
    EXPECT_EQ(out[2], core::PeakEntry{});
    compute_waveform_columns(*asset, 500, 500, 3, out);
    EXPECT_TRUE(out.empty());
    // NaN samples are skipped in min and max.
    const auto with_nan = asset_of(8, [](std::size_t i) { return i == 3 ? NAN : 0.25f; });
    compute_waveform_columns(*with_nan, 0, 8, 1, out);
    EXPECT_FLOAT_EQ(out[0].max, 0.25f);
    EXPECT_FLOAT_EQ(out[0].min, 0.25f);

    // Colours: peaks at alpha 145 / 135, RMS brighter (dark) or darker (light).
    const WaveformColours dark = waveform_colours(gui::Color::rgb(100, 200, 250), true);
    EXPECT_EQ(dark.peak.a, 145);
    EXPECT_EQ(dark.rms, gui::Color::rgb(145, 245, 255));
    const WaveformColours light = waveform_colours(gui::Color::rgb(100, 200, 250), false);
    EXPECT_EQ(light.peak.a, 135);
    EXPECT_EQ(light.rms, gui::Color::rgb(78, 156, 195));
}

TEST(WaveformCache, KeysAndLeastRecentlyUsedEviction) {
    const auto a = asset_of(4096, [](std::size_t i) { return static_cast<float>(i % 7) / 7.0f; });
    const auto b = asset_of(4096, [](std::size_t i) { return static_cast<float>(i % 5) / 5.0f; });
    WaveformColumnCache cache;
    // Two clips showing the same frames of one asset at one width share an entry.
    cache.lookup(*a, 0, 4096, 100);
    cache.lookup(*a, 0, 4096, 100);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.use_counter(), 2u);
    // Another asset, range or width is another key; an empty range is stored too.
    cache.lookup(*b, 0, 4096, 100);
    cache.lookup(*a, 1, 4096, 100);
    cache.lookup(*a, 0, 4096, 101);
    EXPECT_TRUE(cache.lookup(*a, 9, 9, 5).empty());
    EXPECT_EQ(cache.size(), 5u);

    // Fill to 64, touch the first entry, then a 65th key evicts the oldest
    // untouched one (the b entry), not the first.
    for (std::uint64_t w = 200; cache.size() < WaveformColumnCache::kCapacity; ++w)
        cache.lookup(*a, 0, 4096, w);
    cache.lookup(*a, 0, 4096, 100);
    cache.lookup(*a, 0, 4096, 1999);
    EXPECT_EQ(cache.size(), WaveformColumnCache::kCapacity);
    EXPECT_TRUE(cache.contains({a->id(), 0, 4096, 100}));
    EXPECT_FALSE(cache.contains({b->id(), 0, 4096, 100}));
    EXPECT_TRUE(cache.contains({a->id(), 0, 4096, 1999}));
}

TEST(TrackHeader, RulesOfTheChips) {
    EXPECT_EQ(header_chip_width(""), 21.0f);
    EXPECT_EQ(header_chip_width("R"), 21.0f);
    EXPECT_EQ(header_chip_width("FX"), 25.0f);
    EXPECT_EQ(header_chip_width("ENV"), 29.0f);
    EXPECT_EQ(header_chip_width("FX·3"), 34.0f);  // four characters, five bytes

    EXPECT_EQ(pan_text(0.02f), "C");
    EXPECT_EQ(pan_text(-0.35f), "L35");
    EXPECT_EQ(pan_text(1.0f), "R100");
    EXPECT_EQ(gain_text(-6.5f), "-6.5");
    EXPECT_EQ(gain_text(0.0f), "+0.0");

    const ThemePalette light = palette_for(false);
    settings::TrackFxConfig fx;
    for (const char* name : {"Reverb A", "EQ B", "Comp C"}) {
        settings::AuPluginSlot slot;
        slot.name = name;
        slot.enabled = false;
        fx.au_plugins.push_back(slot);
    }
    FxChipState s = fx_chip_state(fx, false, light, Language::English);
    EXPECT_EQ(s.label, "FX·3");
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.tooltip, "Open DSP & Plug-ins Inspector (3): Reverb A, EQ B, Comp C");
    s = fx_chip_state(fx, true, light, Language::English);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.colour, light.text);
    fx.au_plugins[1].enabled = true;
    s = fx_chip_state(fx, false, light, Language::English);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.colour, light.accent);
    settings::TrackFxConfig plain;
    plain.reverb.enabled = true;
    EXPECT_TRUE(track_effects_active(plain));
    EXPECT_EQ(fx_chip_state(settings::TrackFxConfig{}, false, light, Language::English).tooltip,
              "Open DSP & Plug-ins Inspector for this track");
}

TEST(TrackHeader, SlotsChangeTheProjectWithTheirUndoEntries) {
    auto make = [] {
        core::Project p(48000);
        for (int i = 0; i < 3; ++i)
            ui::testing::add_clip_track(p, 0, 64, "t");
        p.undo_stack.clear();
        p.revision = 1;
        p.dirty = false;
        return p;
    };
    const core::Project base = make();
    const std::uint64_t t0 = base.tracks[0].id;
    const std::uint64_t t1 = base.tracks[1].id;
    const std::uint64_t t2 = base.tracks[2].id;

    struct Case {
        const char* what;
        TimelineSlots slots;
        std::optional<std::uint64_t> selected_before;
        std::vector<std::uint64_t> order;
        std::size_t undo_entries;
        std::uint64_t revision;
        std::optional<std::uint64_t> selected_after;
    };
    std::vector<Case> cases;
    {
        TimelineSlots s;
        s.remove = t1;
        cases.push_back({"delete the selected track", s, t1, {t0, t2}, 1, 2, t0});
    }
    {
        TimelineSlots s;
        s.remove = t0;
        cases.push_back({"delete another track", s, t2, {t1, t2}, 1, 2, t2});
    }
    {
        TimelineSlots s;
        s.move_up = 0;
        cases.push_back(
            {"first track up: nothing", s, std::nullopt, {t0, t1, t2}, 0, 1, std::nullopt});
    }
    {
        TimelineSlots s;
        s.move_down = 2;
        cases.push_back(
            {"last track down: nothing", s, std::nullopt, {t0, t1, t2}, 0, 1, std::nullopt});
    }
    {
        TimelineSlots s;
        s.move_up = 2;
        cases.push_back({"move up", s, std::nullopt, {t0, t2, t1}, 1, 2, std::nullopt});
    }
    {
        TimelineSlots s;
        s.move_down = 0;
        cases.push_back({"move down", s, std::nullopt, {t1, t0, t2}, 1, 2, std::nullopt});
    }
    {
        TimelineSlots s;
        s.changed = true;
        cases.push_back(
            {"mute, solo, gain or pan changed", s, std::nullopt, {t0, t1, t2}, 0, 2, std::nullopt});
    }
    for (const Case& c : cases) {
        core::Project p = base;
        TimelineView view;
        view.selected_track = c.selected_before;
        apply_timeline_slots(p, view, c.slots);
        std::vector<std::uint64_t> order;
        for (const auto& t : p.tracks)
            order.push_back(t.id);
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(p.undo_stack.size(), c.undo_entries) << c.what;
        EXPECT_EQ(p.revision, c.revision) << c.what;
        EXPECT_EQ(p.dirty, c.revision > 1) << c.what;
        EXPECT_EQ(view.selected_track, c.selected_after) << c.what;
        if (c.undo_entries > 0) {
            // The entry restores the order before the edit.
            ASSERT_TRUE(p.undo());
            EXPECT_EQ(p.tracks[0].id, t0) << c.what;
            EXPECT_EQ(p.tracks.size(), 3u) << c.what;
        }
    }

    // Arming: a second track takes the arm; the armed track's chip disarms;
    // neither takes an undo entry or a revision step.
    core::Project p = base;
    TimelineView view;
    TimelineSlots arm;
    arm.arm = t0;
    apply_timeline_slots(p, view, arm);
    arm.arm = t2;
    apply_timeline_slots(p, view, arm);
    EXPECT_FALSE(p.tracks[0].armed);
    EXPECT_TRUE(p.tracks[2].armed);
    apply_timeline_slots(p, view, arm);
    EXPECT_FALSE(p.tracks[2].armed);
    EXPECT_TRUE(p.undo_stack.empty());
    EXPECT_EQ(p.revision, 1u);

    // Deleting the last track leaves no selection; a selection scoped to a
    // deleted track goes with it.
    core::Project one(48000);
    const std::uint64_t only = ui::testing::add_clip_track(one, 0, 64);
    one.selection = core::Selection{only, 0, 10};
    TimelineView v1;
    v1.selected_track = only;
    TimelineSlots del;
    del.remove = only;
    apply_timeline_slots(one, v1, del);
    EXPECT_TRUE(one.tracks.empty());
    EXPECT_FALSE(v1.selected_track);
    EXPECT_FALSE(one.selection);
}

TEST(TrackHeader, HeaderFieldsWriteBackOnlyChanges) {
    core::Project p(48000);
    ui::testing::add_clip_track(p, 0, 64);
    const core::Project snapshot = p;  // shares the track
    TrackHeaderFields f = TrackHeaderFields::of(p.tracks[0]);
    EXPECT_FALSE(f.differs_from(p.tracks[0]));
    f.pan = -0.35f;
    ASSERT_TRUE(f.differs_from(p.tracks[0]));
    f.store_into(p.tracks.edit(0));
    EXPECT_EQ(p.tracks[0].pan, -0.35f);
    EXPECT_EQ(snapshot.tracks[0].pan, 0.0f);
}

namespace {

// One headless frame of the timeline panel alone.
std::optional<TimelineRequest> panel_frame(gui::Gui& g, core::Project& project, TimelineView& view,
                                           const ThemePalette& palette,
                                           std::optional<gui::Vec2> pointer = std::nullopt,
                                           bool down = false) {
    gui::FrameInput input;
    input.pointer = pointer;
    input.button_down[0] = down;
    input.frame_seconds = 1.0f / 60.0f;
    g.begin_frame(input, {1200, 700}, false);
    std::optional<TimelineRequest> request;
    g.central_panel("timeline_panel", [&](gui::Ui& ui) {
        request = show_timeline_panel(ui, palette, Language::English, KeymapPreset::Quillet,
                                      project, TimelineTransport{}, view);
    });
    g.end_frame();
    return request;
}

}  // namespace

TEST(TimelinePanel, OnlyRowsInViewAreDrawn) {
    auto g = gui::Gui::create_headless({1200, 700});
    const ThemePalette palette = palette_for(false);
    core::Project project(48000);
    // Twelve tracks of 136 points: about four fit in the 646-point lanes area.
    for (int i = 0; i < 12; ++i) {
        project.add_track_with_asset(
            asset_of(48000, [](std::size_t k) { return std::sin(static_cast<float>(k) * 0.01f); }),
            0);
    }
    TimelineView view;
    panel_frame(*g, project, view, palette);
    const std::uint64_t first = view.waveform_cache.misses();
    EXPECT_GE(first, 4u);
    EXPECT_LE(first, 6u);
    EXPECT_EQ(view.view_width, 1200.0f - 242.0f);
    // The next frame finds every column in the cache.
    panel_frame(*g, project, view, palette);
    EXPECT_EQ(view.waveform_cache.misses(), first);
}

TEST(TimelinePanel, EmptyStateRequests) {
    auto g = gui::Gui::create_headless({1200, 700});
    const ThemePalette palette = palette_for(true);
    core::Project project(48000);
    TimelineView view;
    // The buttons' row lies 38 % down the lanes' height below the two text
    // lines (around y 357), centred on the lanes; probe along it.
    std::vector<TimelineRequest::Kind> seen;
    for (float y : {357.0f, 350.0f, 364.0f}) {
        for (float x = 540.0f; x < 1000.0f && seen.size() < 3; x += 6.0f) {
            panel_frame(*g, project, view, palette, gui::Vec2{x, y}, false);
            panel_frame(*g, project, view, palette, gui::Vec2{x, y}, true);
            const auto r = panel_frame(*g, project, view, palette, gui::Vec2{x, y}, false);
            if (r && std::find(seen.begin(), seen.end(), r->kind) == seen.end())
                seen.push_back(r->kind);
        }
        if (!seen.empty())
            break;
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], TimelineRequest::Kind::ImportAudio);
    EXPECT_EQ(seen[1], TimelineRequest::Kind::LoadDemoSession);
    EXPECT_EQ(seen[2], TimelineRequest::Kind::StartRecording);
}
