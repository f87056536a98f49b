#pragma once

#include <string>
#include <vector>

namespace quillet::testing {

// True when an executable of that name is on PATH.
bool have_tool(const std::string& name);

// Runs a program with an argument list (no shell) and returns its exit status, or
// -1 when it could not be started. Standard output goes to `stdout_path` when given.
int run_tool(const std::vector<std::string>& argv, const std::string& stdout_path = {});

// The same with standard output and errors discarded (for probes that are
// expected to fail a few times, like polling a server that is starting).
int run_tool_quietly(const std::vector<std::string>& argv);

// Starts a program with an argument list (no shell), its output and errors
// discarded, without waiting; returns its process id (the caller reaps it with
// waitpid), or -1 when it could not be started.
int spawn_tool_quietly(const std::vector<std::string>& argv);

}  // namespace quillet::testing
