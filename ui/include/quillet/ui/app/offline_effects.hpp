// Offline effects: an effect rendered into the audio of the selection (or of the
// whole project without one) as one undoable edit.
#pragma once

#include <string>

#include "quillet/ui/app/effect.hpp"

namespace quillet::ui {

struct App;

void apply_offline_effect(App& app, Effect effect, std::string name);

}  // namespace quillet::ui
