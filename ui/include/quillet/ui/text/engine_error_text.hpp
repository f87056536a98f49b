// How an audio engine failure reads on the status line: its kind in the
// interface's language, with the device it concerns; a core error inside it
// reads as the core's errors do. The engine's own text goes to the log.
#pragma once

#include <string>
#include <string_view>

#include "quillet/engine/engine_error.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

std::string engine_error_text(Language language, const engine::EngineError& error);
// Writes the engine's own text of a failure to the log.
void log_engine_error(std::string_view what, const engine::EngineError& error);

}  // namespace quillet::ui
