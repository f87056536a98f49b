// The scan of the installed plug-ins, in the background.
#pragma once

namespace quillet::ui {

struct App;

void start_au_scan(App& app);

}  // namespace quillet::ui
