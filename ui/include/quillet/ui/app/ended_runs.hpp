// What runs of the program that ended without closing (a crash, a kill, a
// power cut) left behind, dealt with once at start-up, before the window
// opens: their takes are saved as WAV files in the "Recovered" folder of the
// user's files, their other sample files are removed, and so are the temporary
// files of their saves in progress.
#pragma once

#include <cstddef>

#include "quillet/core/saves_in_progress.hpp"
#include "quillet/core/take_recovery.hpp"

namespace quillet::ui {

struct App;

struct EndedRunsCleanup {
    core::TakeRecovery takes;
    std::size_t sample_files_removed = 0;
    core::EndedSaves saves;
};

// Takes first: a take is never removed before it was saved.
EndedRunsCleanup clean_up_after_ended_runs();

// Tells on the status line how many takes were saved and where, or which
// could not be; nothing when there were none.
void report_ended_runs(App& app, const EndedRunsCleanup& cleanup);

}  // namespace quillet::ui
