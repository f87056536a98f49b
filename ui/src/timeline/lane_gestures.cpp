// The canvas's gesture hooks: each reads the lane's toolkit report into a
// `LaneInput`, runs the plain reducer, and hands its cursor and repaint wishes
// back to the toolkit.
#include "quillet/gui/gui.hpp"
#include "quillet/ui/timeline/automation_lane.hpp"
#include "quillet/ui/timeline/clip_gestures.hpp"
#include "quillet/ui/timeline/timeline_gestures.hpp"

namespace quillet::ui {
namespace {

void hand_back(gui::Gui& gui, const LaneOutcome& out) {
    if (out.cursor)
        gui.set_cursor(*out.cursor);
    if (out.repaint)
        gui.request_repaint();
}

}  // namespace

LaneInput LaneInput::of(const gui::Response& r, const gui::FrameInput& input,
                        std::chrono::steady_clock::time_point now) {
    LaneInput in;
    in.hovered = r.hovered;
    in.clicked = r.clicked;
    in.double_clicked = r.double_clicked;
    in.secondary_clicked = r.secondary_clicked;
    in.drag_started = r.drag_started;
    in.dragged = r.dragged;
    in.drag_stopped = r.drag_stopped;
    in.hover_pos = r.hover_pos;
    in.interact_pos = r.interact_pos;
    in.press_origin = r.press_origin;
    in.modifiers = input.modifiers;
    in.frame_seconds = input.frame_seconds;
    in.now = now;
    return in;
}

void automation_lane_gestures(LaneContext& ctx) {
    gui::Gui& gui = ctx.ui.gui();
    const LaneInput input = LaneInput::of(ctx.response, gui.input(), ctx.now);
    hand_back(gui, run_automation_lane(ctx.lane, input));
}

void clip_lane_gestures(LaneContext& ctx) {
    gui::Gui& gui = ctx.ui.gui();
    const LaneInput input = LaneInput::of(ctx.response, gui.input(), ctx.now);
    hand_back(gui, run_clip_lane(ctx.lane, input));
}

}  // namespace quillet::ui
