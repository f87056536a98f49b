/*
 * Checks the timeline's snapping and the helpers drawn around it: where a dragged or trimmed clip
 * lands and which guide label it shows, whether the cached snap candidates agree with a reference
 * search written out longhand, when that cache is rebuilt, and the indicator glow, edge
 * autoscroll, badge boxes, code-point truncation and mesh quads. The helpers build a project from
 * tracks of clips, record a ClipDrag as it stood at the press, and pass it through a freshly
 * refreshed SnapCandidates into snap_clip_drag. All projects and assets use one sample rate, so
 * the threshold arithmetic in the expectations can be worked by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "quillet/base/utf8.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/code_points.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/drag_badge.hpp"
#include "quillet/ui/timeline/snapping.hpp"
#include "quillet/ui/timeline/timeline_panel.hpp"
#include "quillet/ui/timeline/waveform_cache.hpp"

using namespace quillet;
using namespace quillet::ui;
using gui::Rect;
using gui::Vec2;

namespace {

// The rate of every test project and asset; at 80 px/s a 9 px snap zone is 8000 * 9 / 80 = 900
// frames.
constexpr std::uint32_t kRate = 8000;

// Assets are memoised per frame count in a static map, so every clip of a given asset length
// shares one asset across all the tests, built once from a constant 0.25 on both channels.
core::AssetRef flat_asset(std::size_t frames) {
    static std::map<std::size_t, core::AssetRef> made;
    auto& a = made[frames];
    if (!a) {
        std::vector<float> s(frames, 0.25f);
        a = *core::Asset::from_stereo_samples("a", kRate, s, s);
    }
    return a;
}

// Each clip gets a fresh object id. The default 200000-frame asset leaves end trims in the first
// test well inside the asset.
core::Clip make_clip(std::uint64_t start, std::uint64_t length, std::string name = "c",
                     std::size_t asset_frames = 200000) {
    core::Clip c;
    c.id = core::next_object_id();
    c.name = std::move(name);
    c.timeline_start = start;
    c.length = length;
    c.asset = flat_asset(asset_frames);
    return c;
}

// The track is created with the current track count as its index; the returned id is what
// ClipDrag::track_id and the guide partners refer to.
std::uint64_t add_track(core::Project& p, std::vector<core::Clip> clips) {
    core::Track t = core::Track::create("t", p.tracks.size());
    t.clips = std::move(clips);
    const std::uint64_t id = t.id;
    p.tracks.push_back(std::move(t));
    return id;
}

// Captures the clip as it stood at the press: start, source offset and length are the fixed base
// that every delta is measured from.
ClipDrag press_of(const core::Project& p, std::size_t track, std::size_t index, ClipPart part) {
    const core::Clip& c = p.tracks[track].clips[index];
    ClipDrag d;
    d.track_id = p.tracks[track].id;
    d.clip_id = c.id;
    d.start = c.timeline_start;
    d.source_offset = c.source_offset;
    d.length = c.length;
    d.part = part;
    d.snapped = 0;
    return d;
}

// Each call refreshes a new SnapCandidates for the dragged clip, so no cache state carries over
// between questions. The default playhead at 1,000,000 lies far beyond every clip in the tests and
// so never interferes.
SnapResult search(const core::Project& p, const ClipDrag& press, std::int64_t delta, bool on = true,
                  std::uint64_t playhead = 1000000, double pps = 80.0,
                  Language language = Language::English) {
    SnapCandidates candidates;
    candidates.refresh(p, press.clip_id);
    const core::Clip* clip = nullptr;
    for (const auto& t : p.tracks) {
        for (const auto& c : t.clips) {
            if (c.id == press.clip_id)
                clip = &c;
        }
    }
    // The asset length bounds end trims. If the dragged clip is not found, source offset plus
    // length is used, which leaves no room to lengthen.
    const SnapQuery q{press,
                      clip ? clip->asset->frames() : press.source_offset + press.length,
                      delta,
                      playhead,
                      p.sample_rate,
                      pps,
                      on,
                      language};
    return snap_clip_drag(p, candidates, q);
}

// [The literal search] -----------------------------------------------------------
// The snap search as the design states it: the candidate list rebuilt, sorted
// and de-duplicated, then scanned in ascending order; the labels found by a
// scan of every track and clip. The tests compare the program's search
// against it.

using i128 = __int128;

// Clamps a 128-bit position into the frame range: a move before frame 0 lands on 0, and one past
// the top of uint64 stays at its maximum.
std::uint64_t sat(i128 v) {
    if (v < 0)
        return 0;
    if (v > static_cast<i128>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// Ranks every other clip's edge that lies on the target: 0 is the opposite edge on the same track
// (butt-splice), 1 the same edge on the same track, 2 any edge on another track; 3 means none
// found yet. Every matching edge becomes a partner, but only a strictly better rank replaces the
// label, so among equal ranks the first clip in track order names it. Only when no clip edge
// matches do markers, then the playhead, then frame 0 get a turn.
std::optional<SnapGuide> literal_status(const core::Project& p, std::uint64_t track_id,
                                        std::uint64_t clip_id, bool at_start, std::uint64_t target,
                                        std::uint64_t playhead) {
    SnapGuide g;
    g.frame = target;
    int best = 3;
    for (const auto& t : p.tracks) {
        for (const auto& c : t.clips) {
            if (c.id == clip_id)
                continue;
            for (bool partner_start : {true, false}) {
                if ((partner_start ? c.timeline_start : c.end()) != target)
                    continue;
                g.partners.push_back({t.id, c.id, partner_start});
                const bool same = t.id == track_id;
                // Example: the dragged clip's start meeting a same-track clip's end gives rank 0,
                // a butt-splice.
                const int rank = !same ? 2 : (at_start != partner_start ? 0 : 1);
                if (rank < best) {
                    best = rank;
                    // Clip names are cut at 15 characters, marker names and exact-match names at
                    // 14.
                    const std::string name = truncate_chars(c.name, 15);
                    g.label = rank == 0       ? "Butt-splice '" + name + "'"
                              : partner_start ? "Align start '" + name + "'"
                                              : "Align end '" + name + "'";
                }
            }
        }
    }
    if (best < 3)
        return g;
    for (const auto& m : p.markers) {
        if (m.frame == target) {
            g.label = "Snap Marker '" + truncate_chars(m.name, 14) + "'";
            return g;
        }
    }
    if (target == playhead) {
        g.label = "Snap Playhead";
        return g;
    }
    if (target == 0) {
        g.label = "Snap 00:00";
        return g;
    }
    return std::nullopt;
}

// Candidates are frame 0, the playhead, each marker and both edges of every clip other than the
// dragged one, sorted with duplicates removed.
SnapResult literal_search(const core::Project& p, const ClipDrag& press, std::uint64_t asset_frames,
                          std::int64_t d, bool on, std::uint64_t playhead, double pps) {
    std::vector<std::uint64_t> cands{0, playhead};
    for (const auto& m : p.markers)
        cands.push_back(m.frame);
    for (const auto& t : p.tracks) {
        for (const auto& c : t.clips) {
            if (c.id == press.clip_id)
                continue;
            cands.push_back(c.timeline_start);
            cands.push_back(c.end());
        }
    }
    std::sort(cands.begin(), cands.end());
    cands.erase(std::unique(cands.begin(), cands.end()), cands.end());
    // The threshold is 9 px normally and 1.2 px with snapping off, turned into frames at the zoom.
    // At 80 px/s these are 900 and 120 frames; at 1e9 px/s the rounding gives 0, which the floor
    // of 1 raises.
    const std::uint64_t T = std::max<std::uint64_t>(
        static_cast<std::uint64_t>(std::round(kRate * (on ? 9.0 : 1.2) / std::max(pps, 1.0))), 1);
    auto dist = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
    SnapResult r;
    r.delta = d;
    const std::uint64_t s0 = press.start, L = press.length;
    auto status = [&](bool at_start, std::uint64_t c) {
        return literal_status(p, press.track_id, press.clip_id, at_start, c, playhead);
    };
    // A body move tries both edges against each candidate in ascending order. A later candidate
    // wins only at a strictly smaller distance, so ties go to the lower frame, and at one
    // candidate a start match beats an end match at the same distance. The c >= L test keeps an
    // end snap from putting the start before frame 0.
    if (press.part == ClipPart::Body) {
        const std::uint64_t s = sat(static_cast<i128>(s0) + d);
        const std::uint64_t e = sat(static_cast<i128>(s) + L);
        bool found = false, best_start = false;
        std::uint64_t best_c = 0, best_d = 0;
        for (std::uint64_t c : cands) {
            if (dist(c, s) <= T && (!found || dist(c, s) < best_d)) {
                found = true, best_start = true, best_c = c, best_d = dist(c, s);
            }
            if (c >= L && dist(c, e) <= T && (!found || dist(c, e) < best_d)) {
                found = true, best_start = false, best_c = c, best_d = dist(c, e);
            }
        }
        if (!found)
            return r;
        r.first = status(best_start, best_c);
        const std::uint64_t snapped_start = best_start ? best_c : best_c - L;
        // With snapping off the clip follows the pointer; the guide is still reported, but the
        // delta stays as given.
        if (on)
            r.delta = static_cast<std::int64_t>(static_cast<i128>(snapped_start) - s0);
        const std::uint64_t start_now = on ? snapped_start : s;
        // The other edge of the clip: its end if the start snapped, its start if the end did,
        // taken from the snapped position when on and from the pointer position when off.
        const std::uint64_t other = best_start ? sat(static_cast<i128>(start_now) + L) : start_now;
        // The second guide takes the first candidate in ascending order within 2 frames when on,
        // or within T when off; this is the first one found, not the nearest.
        if (r.first->frame != other) {
            for (std::uint64_t c : cands) {
                if (dist(c, other) <= (on ? 2 : T)) {
                    r.second = status(!best_start, c);
                    break;
                }
            }
        }
        // If one clip is a partner of both guides, the clip covers exactly the dragged span.
        // Example: D (length 10000) moved by 49600 starts at 79600 and snaps to Twin's start at
        // 80000; its end then sits on Twin's end at 90000, so the first label becomes "Exact
        // match".
        if (r.second) {
            for (const auto& a : r.first->partners) {
                bool shared = false;
                for (const auto& b : r.second->partners)
                    shared = shared || (a.track_id == b.track_id && a.clip_id == b.clip_id);
                if (!shared)
                    continue;
                for (const auto& t : p.tracks) {
                    for (const auto& c : t.clips) {
                        if (t.id == a.track_id && c.id == a.clip_id)
                            r.first->label = "Exact match '" + truncate_chars(c.name, 14) + "'";
                    }
                }
                break;
            }
        }
        // In the body path a found guide means snapped is exactly whether snapping is on.
        r.snapped = on;
        return r;
    }
    // For trims, lo..hi bounds where the moving edge may snap, and at is that edge after the
    // pointer delta is clamped.
    std::uint64_t lo = 0, hi = 0, at = 0;
    // An end trim keeps the length between 64 frames and what the asset has left after the source
    // offset (at least 64). Example: asset 10050, offset 0 and start 30000 give lo 30064 and hi
    // 40050, which rules out markers at 30040 and 40100.
    if (press.part == ClipPart::TrimEnd) {
        const std::uint64_t M = std::max<std::uint64_t>(
            asset_frames > press.source_offset ? asset_frames - press.source_offset : 0, 64);
        const i128 len = std::clamp<i128>(static_cast<i128>(L) + d, 64, M);
        at = sat(s0 + len);
        lo = sat(static_cast<i128>(s0) + 64);
        hi = sat(static_cast<i128>(s0) + M);
    } else {
        // A start trim can move back no further than the source offset or frame 0, and forward
        // only while at least 64 frames are left. D with offset 20000 at 30000 may go back 20000
        // frames.
        const i128 back = std::min(press.source_offset, s0);
        const i128 fwd = std::max<i128>(static_cast<i128>(L) - 64, 0);
        at = sat(s0 + std::clamp<i128>(d, -back, fwd));
        lo = sat(s0 - back);
        hi = sat(s0 + fwd);
    }
    std::optional<std::uint64_t> best;
    for (std::uint64_t c : cands) {
        // The nearest in-range candidate within T wins; a strict comparison keeps the lower frame
        // on ties.
        if (c < lo || c > hi || dist(c, at) > T)
            continue;
        if (!best || dist(c, at) < dist(*best, at))
            best = c;
    }
    if (!best)
        return r;
    const bool start = press.part == ClipPart::TrimStart;
    r.first = status(start, *best);
    // An end trim's delta is the change in length: trimming to Right's start at 60000 from 30000 +
    // 10000 gives 60000 - 10000 - 30000 = 20000. With snapping off, the delta and the snapped flag
    // stay untouched.
    if (on) {
        r.delta = start ? static_cast<std::int64_t>(static_cast<i128>(*best) - s0)
                        : static_cast<std::int64_t>(static_cast<i128>(*best) - L - s0);
        r.snapped = true;
    }
    return r;
}

// Flattens a guide to its label, frame and ordered partner list, with s or e for the edge, so one
// string comparison catches any difference among them.
std::string describe(const std::optional<SnapGuide>& g) {
    if (!g)
        return "none";
    std::string s = g->label + " @" + std::to_string(g->frame) + " [";
    for (const auto& p : g->partners)
        s += std::to_string(p.clip_id) + (p.at_start ? "s " : "e ");
    return s + "]";
}

}  // namespace

TEST(Snapping, LabelsAndPositionsOfTheDesignsCases) {
    core::Project p(kRate);
    // Track 0: "Left" 0..20000, the dragged clip at 30000..40000, "Right" at
    // 60000. Track 1: "Twin" with the dragged clip's length at 80000, and a
    // clip with a long name ending at 100000. A marker at 120000 and one on
    // Twin's start.
    const std::uint64_t t0 =
        add_track(p, {make_clip(0, 20000, "Left"), make_clip(30000, 10000, "D"),
                      make_clip(60000, 5000, "Right")});
    // Gives the dragged clip 20000 frames of source before its start, so the start trim case can
    // reach back to Left's end.
    p.tracks.edit(0).clips[1].source_offset = 20000;
    add_track(p,
              {make_clip(80000, 10000, "Twin"), make_clip(92000, 8000, "A very long clip name")});
    p.markers = {{core::next_object_id(), 80000, "On Twin", 0},
                 {core::next_object_id(), 120000, "Verse two of the song", 0}};
    const ClipDrag move = press_of(p, 0, 1, ClipPart::Body);
    // 9 px at 80 px/s and 8000 Hz: 900 frames.
    EXPECT_EQ(snap_threshold(kRate, 80.0, true), 900u);
    EXPECT_EQ(snap_threshold(kRate, 80.0, false), 120u);
    EXPECT_EQ(snap_threshold(kRate, 1e9, true), 1u);

    struct Case {
        const char* what;
        ClipPart part;
        std::int64_t delta;
        bool on;
        std::int64_t delta_after;
        bool snapped;
        const char* first;
        const char* second;
    };
    // Worked examples: -9300 puts the start at 20700, 700 frames from Left's end, so the delta
    // becomes -10000. With Alt, -9900 lies 100 from it, inside 120, so the guide shows but the
    // delta stays; -9800 lies 200 away and shows nothing. -29500 lands 500 from frame 0, where
    // Left's start is a same-edge partner, so the clip label replaces "Snap 00:00".
    const Case cases[] = {
        {"start near the end of the clip before it: butt-splice", ClipPart::Body, -9300, true,
         -10000, true, "Butt-splice 'Left'", ""},
        {"end near the next clip's start on the track", ClipPart::Body, 19500, true, 20000, true,
         "Butt-splice 'Right'", ""},
        {"onto the exact span of a clip on another track", ClipPart::Body, 49600, true, 50000, true,
         "Exact match 'Twin'", "Align end 'Twin'"},
        {"a name longer than 15 characters is cut", ClipPart::Body, 61700, true, 62000, true,
         "Align start 'A very long cli…'", ""},
        {"a marker's name is cut at 14", ClipPart::Body, 90300, true, 90000, true,
         "Snap Marker 'Verse two of t…'", ""},
        {"the start of the first clip: aligned", ClipPart::Body, -29500, true, -30000, true,
         "Align start 'Left'", ""},
        {"nothing within 9 px", ClipPart::Body, 5000, true, 5000, false, "", ""},
        {"Alt: a coincidence within 1.2 px is shown, the clip follows the pointer", ClipPart::Body,
         -9900, false, -9900, false, "Butt-splice 'Left'", ""},
        {"Alt: farther than 1.2 px nothing is shown", ClipPart::Body, -9800, false, -9800, false,
         "", ""},
        {"an end trim onto the next clip", ClipPart::TrimEnd, 19800, true, 20000, true,
         "Butt-splice 'Right'", ""},
        {"a start trim back onto the clip before", ClipPart::TrimStart, -9500, true, -10000, true,
         "Butt-splice 'Left'", ""},
    };
    for (const Case& c : cases) {
        ClipDrag press = move;
        press.part = c.part;
        const SnapResult r = search(p, press, c.delta, c.on);
        EXPECT_EQ(r.delta, c.delta_after) << c.what;
        EXPECT_EQ(r.snapped, c.snapped) << c.what;
        EXPECT_EQ(r.first ? r.first->label : "", c.first) << c.what;
        EXPECT_EQ(r.second ? r.second->label : "", c.second) << c.what;
    }

    // The clip label wins over the marker on the same frame, which is not
    // mentioned; the partner list holds the matching edge.
    const SnapResult twin = search(p, move, 50100);
    ASSERT_TRUE(twin.first);
    EXPECT_EQ(twin.first->frame, 80000u);
    ASSERT_EQ(twin.first->partners.size(), 1u);
    EXPECT_EQ(twin.first->partners[0].clip_id, p.tracks[1].clips[0].id);
    EXPECT_TRUE(twin.first->partners[0].at_start);

    // A trim never snaps where it would keep fewer than 64 frames or reach
    // past the asset (10,050 frames from the clip's start at 30000).
    core::Project q(kRate);
    q.markers = {{core::next_object_id(), 30040, "Close", 0},
                 {core::next_object_id(), 40100, "Past", 0}};
    // A lone clip whose asset is 50 frames longer than the clip, which caps end trims at 40050.
    add_track(q, {make_clip(30000, 10000, "D", 10050)});
    const ClipDrag end_trim = press_of(q, 0, 0, ClipPart::TrimEnd);
    EXPECT_FALSE(search(q, end_trim, -9900).first);
    EXPECT_FALSE(search(q, end_trim, 100).first);
    const ClipDrag start_trim = press_of(q, 0, 0, ClipPart::TrimStart);
    // Offset 0 gives no room back, so at = 30100; the marker at 30040 is 60 frames away and inside
    // 30000..39936, which gives a delta of 40.
    const SnapResult close = search(q, start_trim, 100);
    EXPECT_EQ(close.delta, 40);
    EXPECT_EQ(close.first->label, "Snap Marker 'Close'");
    // Without a clip, marker or playhead there: 00:00.
    EXPECT_EQ(search(q, press_of(q, 0, 0, ClipPart::Body), -29500).first->label, "Snap 00:00");
    // Labels in the other languages keep the name.
    const SnapResult ja = search(p, move, -9300, true, 1000000, 80.0, Language::Japanese);
    EXPECT_EQ(ja.first->label, "突き合わせ「Left」");
    // Called directly with an empty candidate set and the frame equal to the playhead (both 777),
    // with no clip edge or marker there, so the playhead label is used.
    EXPECT_EQ(
        snap_status_text(p, SnapCandidates{}, t0, move.clip_id, true, 777, 777, Language::English)
            ->label,
        "Snap Playhead");
}

TEST(Snapping, TheKeptCandidatesAnswerAsTheLiteralListWould) {
    // A fixed seed makes every failing round repeatable from the round number in the message.
    std::mt19937_64 rng(7);
    auto uniform = [&](std::uint64_t lo, std::uint64_t hi) {
        return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
    };
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        core::Project p(kRate);
        // Starts on a coarse grid, so that edges coincide often.
        const std::size_t tracks = uniform(1, 3);
        for (std::size_t t = 0; t < tracks; ++t) {
            std::vector<core::Clip> clips;
            const std::size_t n = uniform(0, 6);
            for (std::size_t i = 0; i < n; ++i) {
                // Starts and lengths on a 250-frame grid, assets of 4000 to 12000 frames, and
                // source offsets up to 1000, so trims meet both limits.
                core::Clip c = make_clip(uniform(0, 40) * 250, uniform(1, 12) * 250,
                                         "clip " + std::to_string(i), uniform(1, 3) * 4000);
                c.source_offset = uniform(0, 4) * 250;
                clips.push_back(std::move(c));
            }
            core::sort_clips_by_start(clips);
            add_track(p, std::move(clips));
        }
        for (std::size_t m = uniform(0, 3); m > 0; --m)
            p.markers.push_back({core::next_object_id(), uniform(0, 40) * 250, "m", 0});
        core::sort_markers_by_frame(p.markers);
        std::vector<std::pair<std::size_t, std::size_t>> all;
        for (std::size_t t = 0; t < p.tracks.size(); ++t) {
            for (std::size_t i = 0; i < p.tracks[t].clips.size(); ++i)
                all.emplace_back(t, i);
        }
        // Rounds without any clip have nothing to drag and are skipped.
        if (all.empty())
            continue;
        const auto [t, i] = all[uniform(0, all.size() - 1)];
        const ClipPart part =
            std::array{ClipPart::Body, ClipPart::TrimStart, ClipPart::TrimEnd}[uniform(0, 2)];
        const ClipDrag press = press_of(p, t, i, part);
        const std::uint64_t frames = p.tracks[t].clips[i].asset->frames();
        const std::uint64_t playhead = uniform(0, 40) * 250;
        // Eight questions per drag. With snapping on, the three zooms give thresholds of 3600, 900
        // and 180 frames; with it off (one question in four on average), 480, 120 and 24.
        for (int k = 0; k < 8; ++k) {
            // Deltas on a grid of half the clips' grid meet ties of distance.
            const auto delta = uniform(0, 1) == 0
                                   ? static_cast<std::int64_t>(uniform(0, 96)) * 125 - 6000
                                   : static_cast<std::int64_t>(uniform(0, 12000)) - 6000;
            const bool on = uniform(0, 3) != 0;
            const double pps = std::array{20.0, 80.0, 400.0}[uniform(0, 2)];
            const SnapResult want = literal_search(p, press, frames, delta, on, playhead, pps);
            const SnapResult got = search(p, press, delta, on, playhead, pps);
            const std::string where = "round " + std::to_string(round) + " delta " +
                                      std::to_string(delta) + " on " + std::to_string(on);
            // ASSERT stops at the first disagreement, and where names the round, delta and mode.
            ASSERT_EQ(got.delta, want.delta) << where;
            ASSERT_EQ(got.snapped, want.snapped) << where;
            ASSERT_EQ(describe(got.first), describe(want.first)) << where;
            ASSERT_EQ(describe(got.second), describe(want.second)) << where;
            // Counts the questions where the reference found a guide; up to 2400 are asked, and
            // more than 800 must have found one.
            compared += want.first ? 1 : 0;
        }
    }
    // Most of the questions found something to snap to.
    EXPECT_GT(compared, 800);
}

// The cache is keyed to the project, the dragged clip and the revision. One announced step per
// refresh is the drag changing its own clip and keeps the old build; any other step forces a
// rebuild.
TEST(Snapping, CandidatesAreRebuiltOnlyWhenSomethingElseChanged) {
    core::Project p(kRate);
    add_track(p, {make_clip(0, 1000), make_clip(5000, 1000)});
    const std::uint64_t dragged = p.tracks[0].clips[1].id;
    SnapCandidates c;
    c.refresh(p, dragged);
    EXPECT_EQ(c.builds(), 1u);
    // Two entries, as many as the one undragged clip has edges.
    EXPECT_EQ(c.edges().size(), 2u);
    // The drag's own frames: one revision step each.
    for (int i = 0; i < 3; ++i) {
        c.expect_own_step(p);
        p.mark_changed();
        c.refresh(p, dragged);
    }
    EXPECT_EQ(c.builds(), 1u);
    // Another change in the same frame (two steps), a frame that changed
    // something else, another clip, or another project: rebuilt.
    c.expect_own_step(p);
    p.mark_changed();
    p.mark_changed();
    c.refresh(p, dragged);
    EXPECT_EQ(c.builds(), 2u);
    p.mark_changed();
    c.refresh(p, dragged);
    EXPECT_EQ(c.builds(), 3u);
    c.refresh(p, p.tracks[0].clips[0].id);
    EXPECT_EQ(c.builds(), 4u);
    core::Project other(kRate);
    // A different project rebuilds even with the same clip id, and with no clips it has no edges.
    c.refresh(other, p.tracks[0].clips[0].id);
    EXPECT_EQ(c.builds(), 5u);
    EXPECT_TRUE(c.edges().empty());
}

TEST(Snapping, IndicatorAndGlow) {
    using namespace std::chrono_literals;
    const auto t0 = std::chrono::steady_clock::time_point{} + 10s;
    struct Step {
        std::uint64_t frame;
        std::uint64_t clip;
        std::chrono::milliseconds at;
        std::chrono::milliseconds snapped_at;
    };
    // The glow restarts at a new target or another clip, not on every frame.
    const Step steps[] = {{500, 1, 0ms, 0ms},     {500, 1, 16ms, 0ms},    {500, 1, 200ms, 0ms},
                          {900, 1, 216ms, 216ms}, {900, 2, 232ms, 232ms}, {900, 2, 248ms, 232ms}};
    std::optional<SnapIndicator> indicator;
    for (const Step& s : steps) {
        SnapResult r;
        r.first = SnapGuide{"x", {}, s.frame};
        update_snap_indicator(indicator, r, 7, s.clip, t0 + s.at);
        ASSERT_TRUE(indicator);
        EXPECT_EQ(indicator->snapped_at, t0 + s.snapped_at) << s.at.count();
    }
    // A result without a guide clears the indicator.
    update_snap_indicator(indicator, SnapResult{}, 7, 2, t0);
    EXPECT_FALSE(indicator);

    // The glow is full at the snap, a quarter after 0.09 s, and stays at zero from 0.18 s on.
    EXPECT_FLOAT_EQ(snap_glow(0.0), 1.0f);
    EXPECT_FLOAT_EQ(snap_glow(0.09), 0.25f);
    EXPECT_FLOAT_EQ(snap_glow(0.18), 0.0f);
    EXPECT_FLOAT_EQ(snap_glow(5.0), 0.0f);
}

TEST(Snapping, EdgeAutoscroll) {
    struct Case {
        const char* what;
        float left, right, x, dt;
        double scroll, pps;
        bool scrolled;
        double scroll_after;
    };
    // Lanes 1000 wide: a 46 px zone (12 % capped); 100 wide: 24 px (raised).
    const Case cases[] = {
        {"outside the zone", 0, 1000, 900, 0.016f, 5, 100, false, 5},
        {"just inside the right zone: 150 px/s and more", 0, 1000, 954.5f, 0.02f, 5, 100, true,
         5 + (0.5 * 10.5 + 150) * 0.02 / 100},
        {"deeper: 10.5 px/s per pixel more", 0, 1000, 974, 0.02f, 5, 100, true,
         5 + (20 * 10.5 + 150) * 0.02 / 100},
        {"the speed is capped at 1800 px/s", 0, 1000, 5000, 0.02f, 5, 100, true,
         5 + 1800 * 0.02 / 100},
        {"a long frame counts as 0.05 s", 0, 1000, 954.5f, 1.0f, 5, 100, true,
         5 + (0.5 * 10.5 + 150) * 0.05 / 100},
        {"a short one as 0.001 s", 0, 1000, 954.5f, 0.0f, 5, 100, true,
         5 + (0.5 * 10.5 + 150) * 0.001 / 100},
        {"left zone of a narrow lane: 24 px", 0, 100, 20, 0.02f, 5, 100, true,
         5 - (4 * 10.5 + 150) * 0.02 / 100},
        {"left zone at the start: nothing", 0, 1000, 10, 0.02f, 0, 100, false, 0},
        {"never below 0", 0, 1000, 10, 0.05f, 0.001, 100, true, 0},
        {"a pointer that is not a number", 0, 1000, NAN, 0.02f, 5, 100, false, 5},
    };
    for (const Case& c : cases) {
        TimelineView v;
        v.scroll_seconds = c.scroll;
        v.pixels_per_second = c.pps;
        EXPECT_EQ(edge_autoscroll(v, c.left, c.right, c.x, c.dt), c.scrolled) << c.what;
        EXPECT_NEAR(v.scroll_seconds, c.scroll_after, 1e-6) << c.what;
    }
}

TEST(Snapping, AHeldDragInTheEdgeZoneKeepsTheFramesComing) {
    // A headless window: a 48 kHz project with one track holding a 2-second asset.
    auto g = gui::Gui::create_headless({1200, 700});
    const ThemePalette palette = palette_for(true);
    core::Project project(48000);
    project.add_track_with_asset(flat_asset(96000), 0);
    TimelineView view;
    auto frame = [&](Vec2 pointer, bool down) {
        gui::FrameInput input;
        input.pointer = pointer;
        input.button_down[0] = down;
        input.frame_seconds = 1.0f / 60.0f;
        g->begin_frame(input, {1200, 700}, false);
        g->central_panel("timeline_panel", [&](gui::Ui& ui) {
            show_timeline_panel(ui, palette, Language::English, KeymapPreset::Quillet, project,
                                TimelineTransport{}, view);
        });
        g->end_frame();
    };
    // The clip's title bar lies 4..22 points into the first row, under the
    // 34-point header strip; the lanes start at x 242.
    frame({300, 45}, false);
    // Press on the title bar, then move 30 px so the press becomes a clip drag.
    frame({300, 45}, true);
    frame({330, 45}, true);
    ASSERT_TRUE(view.clip_drag.is_active());
    // 10 px from the window's right edge, inside the lane's right zone.
    frame({1190, 45}, true);
    const double scroll = view.scroll_seconds;
    EXPECT_GT(scroll, 0.0);
    // Held still in the zone: no pointer event, yet the frame asks for the
    // next one at once, and the view goes on scrolling.
    frame({1190, 45}, true);
    EXPECT_EQ(g->repaint_delay(), 0.0);
    EXPECT_GT(view.scroll_seconds, scroll);
    // Releasing the button ends the drag.
    frame({1190, 45}, false);
    EXPECT_FALSE(view.clip_drag.is_active());
}

TEST(Snapping, BadgeBoxes) {
    // Badges are 18 px tall, and their width comes from the text's characters, 58 px for "Cut".
    const Rect lane{{242, 100}, {1242, 236}};
    struct Case {
        const char* what;
        Rect bounds;
        const char* text;
        float cx, y;
        Rect box;
    };
    // Badges are centred on cx and kept 4 px inside the lane on each side and 4 px above its
    // bottom: 236 - 4 = 232, so the box is 214..232. A lane too narrow for the badge puts it at
    // left + 4 and lets it overflow on the right.
    const Case cases[] = {
        {"short text: 58 wide", lane, "Cut", 500, 150, {{471, 150}, {529, 168}}},
        {"width from characters, not bytes",
         lane,
         "Trim L · 00:01.000 (2.00s)",
         500,
         150,
         {{415.3f, 150}, {584.7f, 168}}},
        {"kept 4 px inside on the left", lane, "Cut", 250, 150, {{246, 150}, {304, 168}}},
        {"and on the right", lane, "Cut", 1240, 150, {{1180, 150}, {1238, 168}}},
        {"and above the bottom", lane, "Cut", 500, 300, {{471, 214}, {529, 232}}},
        {"a lane narrower than the badge: from its left",
         {{242, 100}, {280, 236}},
         "Cut",
         260,
         150,
         {{246, 150}, {304, 168}}},
    };
    for (const Case& c : cases) {
        const Rect r = badge_rect(c.bounds, c.text, c.cx, c.y);
        EXPECT_NEAR(r.min.x, c.box.min.x, 1e-3) << c.what;
        EXPECT_NEAR(r.max.x, c.box.max.x, 1e-3) << c.what;
        EXPECT_EQ(r.min.y, c.box.min.y) << c.what;
        EXPECT_EQ(r.max.y, c.box.max.y) << c.what;
    }
    // Very long texts stop at 320.
    EXPECT_EQ(badge_rect(lane, std::string(100, 'x'), 700, 150).width(), 320.0f);
}

TEST(Snapping, CharactersAreCodePoints) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t n;
        std::size_t count;
        std::string cut;
    };
    // Each byte that does not start a valid sequence, including a surrogate's encoding or a
    // sequence cut off at the end, counts as one character. Text longer than n keeps n characters
    // followed by an ellipsis; n of 0 acts as 1.
    const Case cases[] = {
        {"short enough", "Voice", 15, 5, "Voice"},
        {"exactly n", "123456789012345", 15, 15, "123456789012345"},
        {"one more", "1234567890123456", 15, 16, "123456789012345…"},
        {"CJK: three bytes a character", "日本語のトラック名前です", 5, 12, "日本語のト…"},
        {"Vietnamese", "Giọng hát chính", 8, 15, "Giọng há…"},
        {"an invalid byte is one character",
         "ab\xff"
         "cd",
         3, 5, "ab\xff…"},
        {"a cut-off sequence at the end", "ab\xe6\x97", 3, 4, "ab\xe6…"},
        {"a surrogate is invalid", "\xed\xa0\x80x", 2, 4, "\xed\xa0…"},
        {"n of 0 counts as 1", "abc", 0, 3, "a…"},
        {"empty", "", 3, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::count_code_points(c.text), c.count) << c.what;
        EXPECT_EQ(truncate_chars(c.text, c.n), c.cut) << c.what;
    }
}

// The quad's four vertices are appended in the order min, (max.x, min.y), max, (min.x, max.y). The
// two triangles 0-1-2 and 0-2-3 are offset by the vertices already there (3), and the existing
// indices stay in front.
TEST(Snapping, MeshQuadIndexPattern) {
    std::vector<gui::MeshVertex> v(3);
    std::vector<std::uint32_t> idx{0, 1, 2};
    mesh_quad(v, idx, {{1, 2}, {3, 4}}, gui::Color::rgb(1, 2, 3));
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[3].pos, (Vec2{1, 2}));
    EXPECT_EQ(v[4].pos, (Vec2{3, 2}));
    EXPECT_EQ(v[5].pos, (Vec2{3, 4}));
    EXPECT_EQ(v[6].pos, (Vec2{1, 4}));
    EXPECT_EQ(v[6].color, gui::Color::rgb(1, 2, 3));
    EXPECT_EQ(idx, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
}
