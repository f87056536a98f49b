// Choosing the output device from the interface.
#pragma once

#include <optional>
#include <string>

namespace quillet::ui {

struct App;

// Switches the output to the named device, or to the system default; an empty
// project takes the device's rate (48 kHz without an engine); the status names
// the device in force, or the error (the previous device then plays on).
void select_output_device(App& app, std::optional<std::string> name);
// The rate rule alone: a project without tracks takes the running device's
// rate (one revision, unsaved, published); a project with tracks keeps its own.
void follow_device_rate(App& app);

}  // namespace quillet::ui
