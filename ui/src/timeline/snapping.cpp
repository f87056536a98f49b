// The snap search of clip drags, the labels of what a clip lines up with, the
// snap indicator's glow, and the edge auto-scroll.
#include "quillet/ui/timeline/snapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillet/base/numeric.hpp"
#include "quillet/ui/text/code_points.hpp"
#include "quillet/ui/timeline/frame_delta.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"

namespace quillet::ui {
namespace {

// Upper bound for range searches that put no limit on how high a candidate may lie.
constexpr std::uint64_t kLastFrame = std::numeric_limits<std::uint64_t>::max();
// Trims never leave fewer frames than this (the model's own limit).
constexpr std::uint64_t kMinLength = core::kMinTrimLength;

// Clip names in labels are cut to 15 characters; marker names and exact
// matches, which have a longer text around them, to 14.
constexpr std::size_t kClipNameChars = 15;
constexpr std::size_t kShortNameChars = 14;

// Looks the clip up by its ids and returns nullptr when either the track or the clip on it is
// absent.
const core::Clip* find_clip(const core::Project& project, std::uint64_t track_id,
                            std::uint64_t clip_id) {
    const core::Track* track = project.tracks.find(track_id);
    if (!track)
        return nullptr;
    for (const core::Clip& c : track->clips) {
        if (c.id == clip_id)
            return &c;
    }
    return nullptr;
}

SnapResult snap_move(const core::Project& project, const SnapCandidates& candidates,
                     const SnapQuery& q, std::uint64_t reach) {
    SnapResult r;
    r.delta = q.delta;
    const std::uint64_t s0 = q.press.start;
    const std::uint64_t length = q.press.length;
    // s and e are where the dragged clip's start and end would fall with the raw delta; e
    // saturates instead of wrapping.
    const std::uint64_t s = offset_frame(s0, q.delta);
    const std::uint64_t e = base::sat_add(s, length);
    const auto& markers = project.markers;
    const auto by_start = candidates.nearest(q.playhead, markers, s, reach, 0, kLastFrame);
    // The end edge can only lie on candidates at or past the clip's length.
    const auto by_end = candidates.nearest(q.playhead, markers, e, reach, length, kLastFrame);
    if (!by_start && !by_end)
        return r;
    // A scan in ascending order meets the start edge of a candidate before
    // its end edge, and keeps a later match only when it is strictly nearer.
    bool at_start = by_start.has_value();
    if (by_start && by_end) {
        // For s = 100 on 103 and e = 150 on 147, ds and de are both 3. The tie goes to the lower
        // frame, 103, so the start edge wins.
        const std::uint64_t ds = s > *by_start ? s - *by_start : *by_start - s;
        const std::uint64_t de = e > *by_end ? e - *by_end : *by_end - e;
        at_start = ds < de || (ds == de && *by_start <= *by_end);
    }
    const std::uint64_t c = at_start ? *by_start : *by_end;
    r.first = snap_status_text(project, candidates, q.press.track_id, q.press.clip_id, at_start, c,
                               q.playhead, q.language);
    // When the target has no clip edge, marker, playhead or zero to name, no guide is produced and
    // the raw delta stands unsnapped.
    if (!r.first)
        return r;
    // c - length cannot wrap because by_end was searched with lo = length. For example, a 50-frame
    // clip whose end snaps to 150 gets a start of 100.
    const std::uint64_t snapped_start = at_start ? c : c - length;
    // With snapping off, the guides are still reported, but the delta keeps the pointer's value.
    if (q.snapping_on)
        r.delta = frame_difference(snapped_start, s0);
    const std::uint64_t start_now = q.snapping_on ? snapped_start : s;
    // other is the frame of the edge that did not snap, taken where the clip now sits.
    const std::uint64_t other = at_start ? base::sat_add(start_now, length) : start_now;
    if (r.first->frame != other) {
        // After a real snap, the other edge need only lie within 2 frames of a candidate to count
        // as lined up; without snapping it gets the full reach. first_near returns the lowest
        // candidate in that window, not the nearest.
        const std::uint64_t tolerance = q.snapping_on ? 2 : reach;
        if (auto c2 = candidates.first_near(q.playhead, markers, other, tolerance)) {
            r.second = snap_status_text(project, candidates, q.press.track_id, q.press.clip_id,
                                        !at_start, *c2, q.playhead, q.language);
        }
    }
    // Both edges on edges of one and the same clip.
    if (r.second) {
        for (const SnapPartner& p : r.first->partners) {
            // The first partner found in both guide lists decides; the break below stops the
            // search after it.
            const bool shared = std::any_of(
                r.second->partners.begin(), r.second->partners.end(), [&](const SnapPartner& o) {
                    return o.track_id == p.track_id && o.clip_id == p.clip_id;
                });
            if (!shared)
                continue;
            // If the clip is missing from the project, the label stays as it was.
            if (const core::Clip* clip = find_clip(project, p.track_id, p.clip_id)) {
                r.first->label =
                    exact_match_label(q.language, truncate_chars(clip->name, kShortNameChars));
            }
            break;
        }
    }
    r.snapped = q.snapping_on;
    return r;
}

SnapResult snap_trim_end(const core::Project& project, const SnapCandidates& candidates,
                         const SnapQuery& q, std::uint64_t reach) {
    SnapResult r;
    r.delta = q.delta;
    const std::uint64_t s0 = q.press.start;
    // The length cannot pass the asset's frames after the source offset. It also never falls below
    // kMinLength, even for an asset shorter than that.
    const std::uint64_t longest =
        std::max(base::sat_sub(q.asset_frames, q.press.source_offset), kMinLength);
    // With a press length of 200, a delta of +40 and longest 220, the length clamps to 220.
    const std::uint64_t length =
        std::clamp(offset_frame(q.press.length, q.delta), kMinLength, longest);
    const std::uint64_t e = base::sat_add(s0, length);
    // The search range covers the same span of lengths as frames, from s0 + kMinLength to s0 +
    // longest.
    const auto c = candidates.nearest(q.playhead, project.markers, e, reach,
                                      base::sat_add(s0, kMinLength), base::sat_add(s0, longest));
    if (!c)
        return r;
    r.first = snap_status_text(project, candidates, q.press.track_id, q.press.clip_id, false, *c,
                               q.playhead, q.language);
    if (r.first && q.snapping_on) {
        // The delta is taken between the snapped end and the end at press, s0 + press.length, not
        // the clamped end.
        r.delta = frame_difference(*c, base::sat_add(s0, q.press.length));
        r.snapped = true;
    }
    return r;
}

SnapResult snap_trim_start(const core::Project& project, const SnapCandidates& candidates,
                           const SnapQuery& q, std::uint64_t reach) {
    SnapResult r;
    r.delta = q.delta;
    const std::uint64_t s0 = q.press.start;
    // The start may move back only as far as the source material before it, and never past frame
    // 0, so s0 - back cannot wrap.
    const std::uint64_t back = std::min(q.press.source_offset, s0);
    // Moving forward must leave at least kMinLength frames; a clip at or under that length cannot
    // move forward at all.
    const std::uint64_t forward = base::sat_sub(q.press.length, kMinLength);
    const std::uint64_t lo = s0 - back;
    const std::uint64_t hi = base::sat_add(s0, forward);
    // With s0 = 500, source_offset 120 and length 300, starts may range from 380 up to 800 -
    // kMinLength. The raw start is clamped into that range before the search.
    const std::uint64_t s = std::clamp(offset_frame(s0, q.delta), lo, hi);
    const auto c = candidates.nearest(q.playhead, project.markers, s, reach, lo, hi);
    if (!c)
        return r;
    r.first = snap_status_text(project, candidates, q.press.track_id, q.press.clip_id, true, *c,
                               q.playhead, q.language);
    if (r.first && q.snapping_on) {
        r.delta = frame_difference(*c, s0);
        r.snapped = true;
    }
    return r;
}

}  // namespace

std::uint64_t snap_threshold(std::uint32_t rate, double pixels_per_second, bool snapping_on) {
    // The reach is a fixed on-screen distance, 9 pixels with snapping on and 1.2 without,
    // converted to frames. At 48000 frames and 100 pixels a second, 9 pixels are 4320 frames.
    const double pixels = snapping_on ? 9.0 : 1.2;
    // A zero rate counts as 1, and a zoom below 1 pixel a second counts as 1, so the result stays
    // finite. The result is always at least one frame.
    const double r = static_cast<double>(std::max<std::uint32_t>(rate, 1));
    const double frames = std::round(r * pixels / std::max(pixels_per_second, 1.0));
    return std::max<std::uint64_t>(base::saturating_cast<std::uint64_t>(frames), 1);
}

std::string exact_match_label(Language language, std::string_view name) {
    return texts::kSnapExactMatch.format(language, name);
}

std::optional<SnapGuide> snap_status_text(const core::Project& project,
                                          const SnapCandidates& candidates, std::uint64_t track_id,
                                          std::uint64_t /*clip_id*/, bool dragged_at_start,
                                          std::uint64_t target, std::uint64_t playhead,
                                          Language language) {
    // The dragged clip itself is not among the candidates' edges.
    SnapGuide guide;
    guide.frame = target;
    int best_rank = 3;
    const core::Clip* best_clip = nullptr;
    bool best_at_start = false;
    bool best_same_track = false;
    // Every edge on the target becomes a partner. The label comes from the lowest rank: 0 for the
    // opposite edge on the dragged clip's track, 1 for the same edge there, and 2 for any edge on
    // another track. Ties keep the first edge met, in track order and then scan order.
    for (const SnapCandidates::Edge& e : candidates.edges_at(target)) {
        // The track and clip indexes point into the tracks as they were when the candidates were
        // last refreshed.
        const core::Track& track = project.tracks[e.track_index];
        const core::Clip& clip = track.clips[e.clip_index];
        guide.partners.push_back({track.id, clip.id, e.at_start != 0});
        const bool same_track = track.id == track_id;
        // Butt-splice: the dragged edge meets the other clip's opposite edge
        // on the same track; alignment: the same edge.
        const int rank = !same_track ? 2 : (dragged_at_start != e.at_start ? 0 : 1);
        if (rank < best_rank) {
            best_rank = rank;
            best_clip = &clip;
            best_at_start = e.at_start;
            best_same_track = same_track;
        }
    }
    if (best_clip) {
        const std::string name = truncate_chars(best_clip->name, kClipNameChars);
        // Only a same-track opposite edge reads as a butt splice; any other winner is named by
        // which edge of the partner clip it is.
        if (best_same_track && best_at_start != dragged_at_start) {
            guide.label = texts::kSnapButtSplice.format(language, name);
        } else if (best_at_start) {
            guide.label = texts::kSnapAlignStart.format(language, name);
        } else {
            guide.label = texts::kSnapAlignEnd.format(language, name);
        }
        return guide;
    }
    const auto& markers = project.markers;
    // Assumes the markers are ordered by frame; only a marker exactly at the target names the
    // guide.
    const auto marker = std::partition_point(
        markers.begin(), markers.end(), [&](const core::Marker& m) { return m.frame < target; });
    if (marker != markers.end() && marker->frame == target) {
        guide.label =
            texts::kSnapMarker.format(language, truncate_chars(marker->name, kShortNameChars));
        return guide;
    }
    // When both the playhead and frame 0 sit on the target, the playhead is preferred.
    if (target == playhead) {
        guide.label = std::string(texts::kSnapPlayhead(language));
        return guide;
    }
    if (target == 0) {
        guide.label = std::string(texts::kSnapZero(language));
        return guide;
    }
    return std::nullopt;
}

SnapResult snap_clip_drag(const core::Project& project, const SnapCandidates& candidates,
                          const SnapQuery& query) {
    const std::uint64_t reach =
        snap_threshold(query.rate, query.pixels_per_second, query.snapping_on);
    switch (query.press.part) {
        case ClipPart::Body:
            return snap_move(project, candidates, query, reach);
        case ClipPart::TrimStart:
            return snap_trim_start(project, candidates, query, reach);
        case ClipPart::TrimEnd:
            return snap_trim_end(project, candidates, query, reach);
        // Fade handles never snap: the result carries the raw delta and no guides.
        case ClipPart::FadeIn:
        case ClipPart::FadeOut:
            break;
    }
    SnapResult r;
    r.delta = query.delta;
    return r;
}

void update_snap_indicator(std::optional<SnapIndicator>& indicator, const SnapResult& result,
                           std::uint64_t track_id, std::uint64_t clip_id,
                           std::chrono::steady_clock::time_point now) {
    if (!result.first) {
        indicator.reset();
        return;
    }
    // While the same clip stays on the same frame, the old snap time is kept, so the glow fades
    // out once instead of restarting on every update.
    const bool same_target = indicator && indicator->track_id == track_id &&
                             indicator->clip_id == clip_id &&
                             indicator->first.frame == result.first->frame;
    const auto snapped_at = same_target ? indicator->snapped_at : now;
    indicator = SnapIndicator{*result.first, result.second, snapped_at, track_id, clip_id};
}

float snap_glow(double seconds) {
    const double t = std::max(seconds, 0.0);
    // The negated test also returns 0 for NaN.
    if (!(t < kSnapGlowSeconds))
        return 0.0f;
    // Quadratic fade from 1 at the snap to 0 at kSnapGlowSeconds; halfway through it is 0.25.
    const double g = 1.0 - t / kSnapGlowSeconds;
    return static_cast<float>(g * g);
}

bool edge_autoscroll(TimelineView& view, float left, float right, float pointer_x,
                     float frame_seconds) {
    // A frame time is held to 1 to 50 ms, and NaN becomes 1 ms, so one long frame cannot jump the
    // view far.
    const double dt = std::isnan(frame_seconds)
                          ? 0.001
                          : std::clamp(static_cast<double>(frame_seconds), 0.001, 0.05);
    const double l = left;
    const double r = right;
    const double x = pointer_x;
    // The hot zone is 12% of the width, kept between 24 and 46 pixels. The zoom is floored at 0.15
    // pixels a second so the step stays finite.
    const double zone = std::clamp(std::max(r - l, 1.0) * 0.12, 24.0, 46.0);
    const double p = std::max(view.pixels_per_second, 0.15);
    double step = 0.0;
    if (x > r - zone) {
        // Speed starts at 150 pixels a second at the zone's inner edge, rises by 10.5 per pixel
        // deeper, and is capped at 1800. Ten pixels in gives 255, which at 100 pixels a second and
        // 16 ms is about 0.041 seconds of scroll.
        const double speed = std::min(std::max(x - (r - zone), 0.0) * 10.5 + 150.0, 1800.0);
        step = speed * dt / p;
    } else if (x < l + zone && view.scroll_seconds > 0.0) {
        const double speed = std::min(std::max((l + zone) - x, 0.0) * 10.5 + 150.0, 1800.0);
        step = -std::min(speed * dt / p, view.scroll_seconds);
    } else {
        return false;
    }
    // A zero or NaN step leaves the view untouched and reports no scroll.
    if (step == 0.0 || std::isnan(step))
        return false;
    view.scroll_seconds = std::max(view.scroll_seconds + step, 0.0);
    return true;
}

}  // namespace quillet::ui
