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

// The exit status of a run ended by a signal that could not save every take
// of its own: they stay where they are (the log says which and where) for the
// next start to recover.
inline constexpr int kExitTakesLeft = 3;

// Runs the program after `started_at` was taken; returns the exit status: 0
// when the window closed normally or a signal ended it with its takes saved,
// kExitTakesLeft when a signal ended it and some could not be saved, 1 (with
// "Error: ..." on standard error) when the window could not be made.
int run_program(const std::vector<std::string>& args, Clock::time_point started_at,
                const gui::LoopHooks& hooks = {});

}  // namespace quillet::ui
