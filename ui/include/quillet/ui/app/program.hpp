// The program's entry: clean-up after an update, logging, the window, the loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillet/gui/window.hpp"
#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

// An interrupted update can leave the replaced program as "<executable>.old",
// a file or a whole folder. Whatever is at that path goes, a folder with
// everything in it; links are removed, never followed. Every failure is
// ignored.
void remove_update_leftover(const std::filesystem::path& executable);

// The one window: 1400 × 860, at least 960 × 580, titled "Quillet", without
// system decorations (the program draws its own), accepting dropped files.
gui::WindowOptions main_window_options();

// Runs the program after `started_at` was taken; returns the exit status: 0
// when the window closed normally, 1 (with "Error: ..." on standard error)
// when the window could not be made.
int run_program(const std::vector<std::string>& args, Clock::time_point started_at,
                const gui::LoopHooks& hooks = {});

}  // namespace quillet::ui
