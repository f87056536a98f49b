// Takes that a run left behind when it ended while recording, or before the
// project holding a take was saved (a crash, a kill, a power cut): the take's
// sample file in the takes folder (takes_folder.hpp) may be the only copy of
// what was recorded. Takes are looked for there and in the temporary folder,
// where earlier versions, and runs that could not have a takes folder, left
// them. At start-up each such take is saved as a 32-bit float WAV file at
// the rate and channel count it was recorded with (its name says them) in the
// "Recovered" folder of the folder of the user's files (`user_files_dir`, not
// the preference folder), and its sample file is removed only once the WAV
// file is complete on disk. A take that cannot be saved stays where it is, and
// the next start tries again.
//
// A run asked to end by the system (SIGTERM, SIGINT: a logout, a shutdown, a
// kill) saves its own takes the same way before it ends, since a take in the
// temporary folder may be emptied before the next start, and leaves a note for
// each, so that the next start reports them as if it had saved them itself.
//
// Only a take whose program has certainly ended is saved, wherever that
// program ran (another machine sharing the folder, a container with process
// ids of its own): sample_file_owner.hpp has the rule. A take whose program
// may still run, and a file the user does not own, are left without a word.
// A take of another machine, whose program nothing here can tell running or
// ended, is never moved or removed: once it went unwritten long enough it is
// copied into "Recovered", once (a note in "takes copied" remembers it), and
// stays where it is for its own machine to recover.
// A take is first claimed by renaming it, in its folder, to this run's name,
// its lock held until it is saved, so two programs starting at once never save
// the same take twice, and a run that dies while saving leaves the take to the
// next one. A take a saved project file holds is no take any more
// (held_takes.hpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "quillet/core/core_error.hpp"

namespace quillet::core {

// The folder under the user's files folder that receives recovered takes.
inline constexpr const char* kRecoveredFolder = "Recovered";
// The notes of takes saved by runs asked to end, one file per WAV file, there too.
inline constexpr const char* kTakesToReportFolder = "takes to report";
// The notes of takes of other machines copied into "Recovered", one empty file
// per take, named as the take, there too.
inline constexpr const char* kCopiedTakesFolder = "takes copied";

struct TakeRecovery {
    // Takes saved as WAV files (their sample files removed).
    std::size_t recovered = 0;
    // Takes that stay where they are for a later start.
    std::size_t failed = 0;
    // Where the WAV files went (or were to go).
    std::filesystem::path folder;
    // Why the first failed take failed, and the folder it stays in.
    std::optional<CoreError> error;
    std::filesystem::path failed_folder;
    // The sample file of each take that stays, as it was found (a take this
    // start claimed from an ended run stays under this run's name).
    std::vector<std::filesystem::path> failed_takes;
};

// Saves the takes of ended runs found in `data_dir`/takes and in the temporary
// folder into `data_dir`/Recovered (created when missing). Takes holding no
// whole frame are removed without a file. Without a data folder no take is
// touched. The takes noted by runs that saved their own, and the takes of
// other machines copied, count as saved here.
TakeRecovery recover_ended_programs_takes(const std::optional<std::filesystem::path>& data_dir);

// Saves this run's own takes (every recording's sample file it still has) into
// `data_dir`/Recovered as `recover_ended_programs_takes` would after a crash,
// and notes each one for the next start's report. A recording still running
// must have been finished first, so that all it captured is in its file.
TakeRecovery save_this_runs_takes(const std::optional<std::filesystem::path>& data_dir);

}  // namespace quillet::core
