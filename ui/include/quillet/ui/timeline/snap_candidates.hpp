// The edit points a dragged clip's edges snap to: frame 0, the playhead, the
// markers, and the start and end of every other clip on every track.
//
// A literal list of them, rebuilt and sorted on every drag frame, costs about
// 13 ms per frame at 64 tracks of 2,000 clips. The clip edges change only when
// something other than the drag changes the project, so `SnapCandidates` keeps
// them for the gesture and rebuilds them only then: one run per track, sorted
// by frame (a track's clips are kept in start order, so a run is sorted as it
// is read unless clips overlap), searched by bisection run by run. The
// playhead (which moves during playback) and the markers (kept sorted by the
// project) are searched where they are. Every search answers exactly as a
// scan of the literal sorted, de-duplicated list would.
//
// Interface thread only; one instance lives in the timeline view.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillet/core/marker.hpp"

namespace quillet::core {
class Project;
}

namespace quillet::ui {

class SnapCandidates {
  public:
    // A clip edge, ordered as a scan of the tracks in order, each track's clips
    // in order, the start before the end, meets it.
    // Sixteen bytes: a project of 128,000 clips keeps 4 MB of them.
    struct Edge {
        std::uint64_t frame = 0;
        std::uint32_t track_index = 0;
        std::uint32_t clip_index : 31 = 0;
        std::uint32_t at_start : 1 = 0;
    };

    // Makes the edges current for a drag of the clip `clip_id`: kept when they
    // were built for this project and clip and the project changed since only
    // by the drag's own steps, else rebuilt.
    void refresh(const core::Project& project, std::uint64_t clip_id);
    // The drag changed its clip this frame: the panel turns that into one
    // revision step, which is no reason to rebuild.
    void expect_own_step(const core::Project& project);
    // Forgets the edges (a drag ended).
    void clear();

    // The other clips' edges, track by track, each track's sorted by frame.
    std::span<const Edge> edges() const { return edges_; }
    // The edges on `frame`, in scan order.
    std::vector<Edge> edges_at(std::uint64_t frame) const;
    // How many times the edges were built (tests and benchmarks).
    std::uint64_t builds() const { return builds_; }

    // The candidate nearest to `p` among those in [lo, hi] no farther than
    // `reach`; the lower one of two at equal distance. `markers` are the
    // project's (sorted by frame).
    std::optional<std::uint64_t> nearest(std::uint64_t playhead,
                                         std::span<const core::Marker> markers, std::uint64_t p,
                                         std::uint64_t reach, std::uint64_t lo,
                                         std::uint64_t hi) const;
    // The lowest candidate no farther than `reach` from `p`.
    std::optional<std::uint64_t> first_near(std::uint64_t playhead,
                                            std::span<const core::Marker> markers, std::uint64_t p,
                                            std::uint64_t reach) const;

  private:
    std::vector<Edge> edges_;
    // Where each track's run starts in `edges_`, and the end of the last.
    std::vector<std::size_t> runs_;
    std::uint64_t identity_ = 0;
    std::uint64_t revision_ = 0;
    std::uint64_t clip_id_ = 0;
    bool valid_ = false;
    std::uint64_t builds_ = 0;
};

}  // namespace quillet::ui
