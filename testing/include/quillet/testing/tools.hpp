#pragma once

#include <string>
#include <vector>

namespace quillet::testing {

// True when an executable of that name is on PATH.
bool have_tool(const std::string& name);

// Runs a program with an argument list (no shell) and returns its exit status, or
// -1 when it could not be started. Standard output goes to `stdout_path` when given.
int run_tool(const std::vector<std::string>& argv, const std::string& stdout_path = {});

}  // namespace quillet::testing
