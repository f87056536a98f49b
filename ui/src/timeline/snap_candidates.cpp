/*
 * Keeps the start and end frames of every clip on a project's tracks, except one excluded clip, as
 * one frame-sorted run per track. Snap queries search these runs together with frame 0, the
 * playhead and a span of markers. refresh rebuilds only when the project's identity, its revision
 * or the excluded clip differs from the last build; expect_own_step lets a revision one higher
 * through without a rebuild, and clear forces the next build. edges_at lists the edges lying
 * exactly on a frame, nearest finds the closest frame within reach and a range, and first_near
 * finds the lowest frame inside a window. Every binary search assumes each run and the markers are
 * sorted by frame.
 */
#include "quillet/ui/timeline/snap_candidates.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "quillet/base/numeric.hpp"
#include "quillet/core/project.hpp"

namespace quillet::ui {
namespace {

using Edge = SnapCandidates::Edge;

bool frame_less(const Edge& a, const Edge& b) {
    return a.frame < b.frame;
}

// Absolute difference without signed arithmetic, so frames near either end of the 64-bit range
// cannot wrap.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : b - a;
}

// The best candidate so far: nearest to p, the lower one on a tie.
struct Nearest {
    std::uint64_t p = 0;
    std::uint64_t reach = 0;
    std::optional<std::uint64_t> best;
    std::uint64_t best_distance = 0;

    // Drops candidates farther than reach. On an equal distance the lower frame wins: with p =
    // 100, both 95 and 105 sit 5 away and 95 is kept in either offer order.
    void offer(std::uint64_t c) {
        const std::uint64_t d = distance(c, p);
        if (d > reach)
            return;
        if (!best || d < best_distance || (d == best_distance && c < *best)) {
            best = c;
            best_distance = d;
        }
    }
};

// Offers the two candidates of a sorted sequence that can be nearest to p
// within [lo, hi]: the first at or above p and the last below it.
template <class It, class Frame>
void offer_nearest(It first, It last, Frame frame, std::uint64_t lo, std::uint64_t hi, Nearest& n) {
    if (lo > hi)
        return;
    // In a sorted sequence only two elements can be nearest: the first at or above max(p, lo), and
    // the last at or below min(p - 1, hi). For p = 100 over frames {90, 105}, 105 is offered at
    // distance 5 and 90 at distance 10.
    const std::uint64_t from = std::max(n.p, lo);
    const It above =
        std::partition_point(first, last, [&](const auto& e) { return frame(e) < from; });
    if (above != last && frame(*above) <= hi)
        n.offer(frame(*above));
    // With p = 0 nothing lies below p, and p - 1 would wrap.
    if (n.p > 0) {
        const std::uint64_t upto = std::min(n.p - 1, hi);
        const It below =
            std::partition_point(first, last, [&](const auto& e) { return frame(e) <= upto; });
        // When lo lies above p, upto falls below lo and this check rejects the element.
        if (below != first && frame(*std::prev(below)) >= lo)
            n.offer(frame(*std::prev(below)));
    }
}

// The lowest frame of a sorted sequence within [lo, hi].
template <class It, class Frame>
std::optional<std::uint64_t> lowest_within(It first, It last, Frame frame, std::uint64_t lo,
                                           std::uint64_t hi) {
    // The first element at or above lo is the lowest in range only if it also stays at or below
    // hi.
    const It it = std::partition_point(first, last, [&](const auto& e) { return frame(e) < lo; });
    if (it != last && frame(*it) <= hi)
        return frame(*it);
    return std::nullopt;
}

std::uint64_t edge_frame(const Edge& e) {
    return e.frame;
}
std::uint64_t marker_frame(const core::Marker& m) {
    return m.frame;
}
std::uint64_t plain_frame(std::uint64_t f) {
    return f;
}

}  // namespace

void SnapCandidates::refresh(const core::Project& project, std::uint64_t clip_id) {
    // With the same project, revision and excluded clip, the edges built last time still hold.
    if (valid_ && identity_ == project.identity() && revision_ == project.revision &&
        clip_id_ == clip_id)
        return;
    edges_.clear();
    // runs_ holds the offset of each track's slice of edges_, starting with 0. Track t's edges are
    // [runs_[t], runs_[t + 1]), so n tracks leave n + 1 offsets.
    runs_.assign(1, 0);
    std::size_t clips = 0;
    for (const core::Track& track : project.tracks)
        clips += track.clips.size();
    // Two edges per clip; the reserve also counts the excluded clip.
    edges_.reserve(2 * clips);
    for (std::size_t t = 0; t < project.tracks.size(); ++t) {
        const auto& track_clips = project.tracks[t].clips;
        const auto track = static_cast<std::uint32_t>(t);
        for (std::size_t c = 0; c < track_clips.size(); ++c) {
            // The excluded clip contributes no edges, so a drag never snaps onto itself.
            if (track_clips[c].id == clip_id)
                continue;
            const auto index = static_cast<std::uint32_t>(c);
            // The last field is 1 for a start edge and 0 for an end edge.
            edges_.push_back({track_clips[c].timeline_start, track, index, 1});
            edges_.push_back({track_clips[c].end(), track, index, 0});
        }
        // Pushed in scan order (clip by clip, start then end): a stable sort
        // by frame keeps that order among equal frames.
        const auto first = edges_.begin() + static_cast<std::ptrdiff_t>(runs_.back());
        // Runs that are already sorted skip the sort, for example clips laid left to right without
        // overlap.
        if (!std::is_sorted(first, edges_.end(), frame_less))
            std::stable_sort(first, edges_.end(), frame_less);
        runs_.push_back(edges_.size());
    }
    identity_ = project.identity();
    revision_ = project.revision;
    clip_id_ = clip_id;
    valid_ = true;
    // builds_ counts real rebuilds, not skipped calls.
    ++builds_;
}

void SnapCandidates::expect_own_step(const core::Project& project) {
    // Stores a revision one past the current one. A later refresh then treats a project whose
    // revision is one higher as unchanged, while a refresh still at the current revision rebuilds.
    if (valid_ && identity_ == project.identity() && revision_ == project.revision)
        revision_ = project.revision + 1;
}

void SnapCandidates::clear() {
    // With runs_ empty, every query loop runs zero times, so until the next refresh only frame 0,
    // the playhead and markers remain as candidates.
    edges_.clear();
    runs_.clear();
    valid_ = false;
}

std::vector<SnapCandidates::Edge> SnapCandidates::edges_at(std::uint64_t frame) const {
    // Runs in track order, each in scan order: together the scan's order.
    std::vector<Edge> out;
    // frame_less compares only the key's frame; its other fields play no part.
    const Edge key{frame, 0, 0, 0};
    for (std::size_t r = 0; r + 1 < runs_.size(); ++r) {
        const auto [first, last] = std::equal_range(
            edges_.begin() + static_cast<std::ptrdiff_t>(runs_[r]),
            edges_.begin() + static_cast<std::ptrdiff_t>(runs_[r + 1]), key, frame_less);
        out.insert(out.end(), first, last);
    }
    return out;
}

std::optional<std::uint64_t> SnapCandidates::nearest(std::uint64_t playhead,
                                                     std::span<const core::Marker> markers,
                                                     std::uint64_t p, std::uint64_t reach,
                                                     std::uint64_t lo, std::uint64_t hi) const {
    Nearest n{p, reach, std::nullopt, 0};
    // Frame 0 and the playhead are offered as one-element sorted sequences, so they pass the same
    // reach and range checks as every other candidate.
    const std::array<std::uint64_t, 2> fixed{0, playhead};
    for (std::uint64_t f : fixed)
        offer_nearest(&f, &f + 1, plain_frame, lo, hi, n);
    offer_nearest(markers.begin(), markers.end(), marker_frame, lo, hi, n);
    for (std::size_t r = 0; r + 1 < runs_.size(); ++r) {
        offer_nearest(edges_.begin() + static_cast<std::ptrdiff_t>(runs_[r]),
                      edges_.begin() + static_cast<std::ptrdiff_t>(runs_[r + 1]), edge_frame, lo,
                      hi, n);
    }
    return n.best;
}

std::optional<std::uint64_t> SnapCandidates::first_near(std::uint64_t playhead,
                                                        std::span<const core::Marker> markers,
                                                        std::uint64_t p,
                                                        std::uint64_t reach) const {
    // The bounds saturate: p = 1 with reach 3 gives the window [0, 4] rather than a wrapped lower
    // bound.
    const std::uint64_t lo = base::sat_sub(p, reach);
    const std::uint64_t hi = base::sat_add(p, reach);
    std::optional<std::uint64_t> best;
    // Keeps the lowest frame found, not the nearest: with p = 50 and reach 2, candidates 48 and 50
    // yield 48.
    auto take = [&](std::optional<std::uint64_t> c) {
        if (c && (!best || *c < *best))
            best = c;
    };
    for (std::uint64_t f : {std::uint64_t{0}, playhead})
        take(f >= lo && f <= hi ? std::optional(f) : std::nullopt);
    take(lowest_within(markers.begin(), markers.end(), marker_frame, lo, hi));
    for (std::size_t r = 0; r + 1 < runs_.size(); ++r) {
        take(lowest_within(edges_.begin() + static_cast<std::ptrdiff_t>(runs_[r]),
                           edges_.begin() + static_cast<std::ptrdiff_t>(runs_[r + 1]), edge_frame,
                           lo, hi));
    }
    return best;
}

}  // namespace quillet::ui
