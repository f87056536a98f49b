// Magnetic snapping of clip drags: while a clip is moved or trimmed, its edges
// are pulled onto nearby edit points (frame 0, the playhead, markers, the edges
// of every other clip), and the feedback says what caught it. Snapping is on
// when the view's magnetic snap is on and Alt is not held; with it off, exact
// coincidences are still found and labelled, but the clip follows the pointer.
//
// Also here: the edge auto-scroll the lanes and the ruler share.
//
// Plain functions over plain records; the canvas draws the feedback
// (drag_feedback.cpp). Interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "quillet/core/project.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/timeline/snap_candidates.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

// How far an edge is pulled, in frames: max(round(rate × p / max(pps, 1)), 1)
// with p = 9 px when snapping is on and 1.2 px when it is off.
std::uint64_t snap_threshold(std::uint32_t rate, double pixels_per_second, bool snapping_on);

// "Exact match '{}'" in `language`.
std::string exact_match_label(Language language, std::string_view name);

// The guide for an edge of the dragged clip lying on `target`: every other
// clip edge there is a partner, and the label names the best of them
// (butt-splice on the same track, then alignment on the same track, then on
// another track); without a clip there, the first marker, the playhead or
// 00:00. None when nothing lies there. `candidates` must be current for the
// drag.
std::optional<SnapGuide> snap_status_text(const core::Project& project,
                                          const SnapCandidates& candidates, std::uint64_t track_id,
                                          std::uint64_t clip_id, bool dragged_at_start,
                                          std::uint64_t target, std::uint64_t playhead,
                                          Language language);

// One drag frame's question to the snap search.
struct SnapQuery {
    // The dragged clip as it was at the press, and its part.
    const ClipDrag& press;
    // Frames of the dragged clip's asset (press offset + length when the clip
    // is gone).
    std::uint64_t asset_frames = 0;
    // The raw frame delta of the pointer.
    std::int64_t delta = 0;
    std::uint64_t playhead = 0;
    std::uint32_t rate = 48000;
    double pixels_per_second = 120.0;
    bool snapping_on = true;
    Language language = Language::English;
};

struct SnapResult {
    // The delta to apply: the snapped one when snapping is on and a guide was
    // found, else the raw one.
    std::int64_t delta = 0;
    bool snapped = false;
    std::optional<SnapGuide> first;
    std::optional<SnapGuide> second;
};

// The snap search of a move, start trim or end trim (fades never snap: the
// raw delta comes back).
SnapResult snap_clip_drag(const core::Project& project, const SnapCandidates& candidates,
                          const SnapQuery& query);

// Replaces the indicator by the result's guides for the dragged clip, or
// removes it when there is none. The glow restarts (`snapped_at` = now) only
// when the first target is new: no indicator before, another clip, or
// another frame.
void update_snap_indicator(std::optional<SnapIndicator>& indicator, const SnapResult& result,
                           std::uint64_t track_id, std::uint64_t clip_id,
                           std::chrono::steady_clock::time_point now);

// The glow of a new snap target `seconds` after it was reached: (1 − t /
// 0.18)² while t < 0.18, then 0.
float snap_glow(double seconds);
inline constexpr double kSnapGlowSeconds = 0.18;

// Scrolls the view while a drag holds the pointer in the zone near the left or
// right edge (12 % of the width, 24..46 px): 150 px/s plus 10.5 px/s per pixel
// of depth, at most 1800 px/s, over the frame time (0.001..0.05 s); never below
// 0. True when it scrolled: the caller clamps the pointer into the lane and
// asks for another frame, so the scroll goes on without pointer events.
bool edge_autoscroll(TimelineView& view, float left, float right, float pointer_x,
                     float frame_seconds);

}  // namespace quillet::ui
