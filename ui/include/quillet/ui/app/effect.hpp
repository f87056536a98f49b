// An offline effect rendered into the audio of the selection (or of the whole
// project without one), with its settings: the core's record.
#pragma once

#include "quillet/core/offline_effect.hpp"

namespace quillet::ui {

using core::Effect;
using core::FadeCurve;

}  // namespace quillet::ui
