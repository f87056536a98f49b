// The end of a run asked to end by the system (SIGTERM, SIGINT: a logout, a
// shutdown, a kill). No one is there to answer "Save changes?", so nothing is
// asked; but audio that exists nowhere else is never thrown away: a running
// take is finished (everything captured reaches its file), and every take of
// the run is saved as a WAV file in the "Recovered" folder of the user's files,
// as the next start would after a crash, which then reports them the same way.
// Takes that were saved in a project are saved again: the project on disk may
// not hold its latest takes, and a spare copy costs only space.
#pragma once

#include "quillet/core/take_recovery.hpp"

namespace quillet::ui {

struct App;

core::TakeRecovery end_by_signal(App& app);

}  // namespace quillet::ui
