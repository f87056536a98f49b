// One frame of the interface: the steps `update` runs in order, and the plain
// rules it applies.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/timeline/timeline_request.hpp"

namespace quillet::ui {

// The frame: menu commands, background results, dropped files, shortcuts,
// engine bookkeeping, the panels and dialogs, the menus, the next repaint.
void update(App& app, gui::Gui& gui);

// Steps of the frame, exposed for the tests.
void run_menu_commands(App& app, gui::Gui& gui);
void poll_background_messages(App& app);
void import_audio_files(App& app, gui::Gui& gui, const std::vector<std::string>& paths);
void handle_shortcuts(App& app, gui::Gui& gui);
void engine_bookkeeping(App& app, Clock::time_point now);
void carry_out_timeline_request(App& app, gui::Gui& gui, const TimelineRequest& request);
void show_modal_layer(App& app, gui::Gui& gui);
void draw_quick_tour(App& app, gui::Gui& gui);
NativeMenuState native_menu_state_of(const App& app, const gui::Gui& gui);

// 8 ms while recording, playing, a job is pending or an output peak is above
// 1e-4; otherwise 1.5 s.
std::chrono::milliseconds next_frame_delay(bool recording, bool playing, float output_peak,
                                           std::uint64_t pending_jobs);

// The quick tour's rectangles of the track header column and the canvas, from
// the timeline panel's rectangle.
gui::Rect tour_header_column_rect(gui::Rect area);
gui::Rect tour_canvas_rect(gui::Rect area);

}  // namespace quillet::ui
