// Learning the noise profile from the selection: the menu command and the FX
// panel's "1. Capture Noise Profile" share it.
#pragma once

#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

struct App;

// Captures the selection's noise profile (no undo entry); the status line
// reads "Captured Noise Profile." in `language`, or the error, flagged.
void capture_noise_profile(App& app, Language language);

}  // namespace quillet::ui
