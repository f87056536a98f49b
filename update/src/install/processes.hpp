// The helper programs an install runs, each with an argument list (no shell)
// found on PATH, with only the standard descriptors.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillet::update {

// Runs the program and returns what it printed when it ended with status 0;
// none when it is missing or failed.
std::optional<std::string> run_and_read(const std::vector<std::string>& argv);

// Starts the program without waiting for it; a thread of its own reaps it.
// False when it could not be started (it may be missing).
bool start_and_reap(const std::vector<std::string>& argv);

}  // namespace quillet::update
