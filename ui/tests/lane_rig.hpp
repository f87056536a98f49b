// A lane of the timeline driven frame by frame through the gesture reducers,
// with the panel's handling of the slots after each frame.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"
#include "quillet/ui/timeline/automation_lane.hpp"
#include "quillet/ui/timeline/clip_gestures.hpp"

namespace quillet::ui::testing {

using gui::Rect;
using gui::Vec2;

// The lanes of these tests: 1000 px from x 242 at 80 px/s and 8000 Hz, so one
// point is 100 frames and frame f lies at x = 242 + f / 100.
constexpr std::uint32_t kRate = 8000;
inline const Rect kLane{{242, 100}, {1242, 236}};

// A stereo asset of 0.5 everywhere except exact zeros at `zeros`: its only
// zero crossings.
inline core::AssetRef asset_with_zeros(std::size_t frames, std::vector<std::size_t> zeros = {}) {
    std::vector<float> s(frames, 0.5f);
    for (std::size_t z : zeros)
        s[z] = 0.0f;
    auto a = core::Asset::from_stereo_samples("a", kRate, s, s);
    EXPECT_TRUE(a.has_value());
    return a ? *a : nullptr;
}

inline core::Clip make_clip(std::uint64_t start, std::uint64_t length, std::string name = "c",
                            core::AssetRef asset = nullptr) {
    core::Clip c;
    c.id = core::next_object_id();
    c.name = std::move(name);
    c.timeline_start = start;
    c.length = length;
    c.asset = asset ? std::move(asset) : asset_with_zeros(100000);
    return c;
}

// A project of tracks made of the given clips, and the lanes' view, slots and
// playhead; `frame` runs one frame of a lane through the reducer and then
// carries out the slots as the panel does.
struct Rig {
    core::Project project{kRate};
    TimelineView view;
    TimelineSlots slots;
    std::uint64_t playhead = 70000;
    bool recording = false;
    std::vector<TimelineRequest> requests;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> splits;
    std::chrono::steady_clock::time_point now{};

    Rig() {
        view.pixels_per_second = 80.0;
        project.snap_zero_crossing = false;
    }

    std::uint64_t add_track(std::vector<core::Clip> clips) {
        core::Track t = core::Track::create("t", project.tracks.size());
        t.clips = std::move(clips);
        const std::uint64_t id = t.id;
        project.tracks.push_back(std::move(t));
        return id;
    }

    const core::Clip& clip(std::size_t track, std::size_t index = 0) const {
        return project.tracks[track].clips[index];
    }

    LaneOutcome frame(std::size_t track, LaneInput in) {
        Lane lane{project,
                  view,
                  track,
                  project.tracks[track].id,
                  kLane,
                  TimeAxis::of(view, kLane.min.x, project.sample_rate),
                  playhead,
                  recording,
                  Language::English,
                  slots};
        in.now = now;
        in.frame_seconds = 1.0f / 60.0f;
        // As the canvas does: a lane showing its automation edits points.
        const LaneOutcome out = project.tracks[track].show_automation
                                    ? run_automation_lane(lane, in)
                                    : run_clip_lane(lane, in);
        if (slots.request)
            requests.push_back(*slots.request);
        if (slots.split)
            splits.push_back(*slots.split);
        apply_timeline_slots(project, view, slots);
        slots = TimelineSlots{};
        return out;
    }

    // Press at `from`, move in `steps` equal steps to `to` (the drag starts
    // with the first step), release there.
    void drag(std::size_t track, Vec2 from, Vec2 to, gui::Modifiers mods = {}, int steps = 3) {
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            LaneInput in;
            in.drag_started = i == 1;
            in.dragged = true;
            in.press_origin = from;
            in.interact_pos = Vec2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            in.modifiers = mods;
            frame(track, in);
        }
        release(track, to);
    }
    void move_to(std::size_t track, Vec2 p, gui::Modifiers mods = {}) {
        LaneInput in;
        in.dragged = true;
        in.interact_pos = p;
        in.modifiers = mods;
        frame(track, in);
    }
    void release(std::size_t track, Vec2 p) {
        LaneInput in;
        in.drag_stopped = true;
        in.interact_pos = p;
        frame(track, in);
    }
    void click(std::size_t track, Vec2 p, bool second = false) {
        LaneInput in;
        in.hovered = true;
        in.clicked = true;
        in.double_clicked = second;
        in.hover_pos = p;
        in.interact_pos = p;
        in.press_origin = p;
        frame(track, in);
    }
};

}  // namespace quillet::ui::testing
