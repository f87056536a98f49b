// Choosing the output device from the interface.
#pragma once

#include <optional>
#include <string>

namespace quillet::ui {

struct App;

// Switches the output to the named device, or to the system default.
void select_output_device(App& app, std::optional<std::string> name);

}  // namespace quillet::ui
