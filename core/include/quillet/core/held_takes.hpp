// A take's sample file is the only copy of what was recorded until a project
// file that holds its samples is on the disk; till then a run that ends
// without saving leaves it for the next start to recover (take_recovery.hpp).
// Once a saved project file holds it, it is the user's saved work: the save
// gives it a plain sample file's name, so that neither an end by a signal nor
// a start after a crash copies it to "Recovered" again, and the start-up sweep
// removes it with the other sample files of ended runs. Should a later save of
// that project file no longer hold it (its clips were deleted, undo may bring
// them back), it becomes a take again before that file is written, that
// rename made durable first (its folder synced), so it is never without a
// copy on the disk; a rename back that fails fails the save with its error,
// and the file on the disk, which still holds the take, stays as it was.
//
// Runs on the worker-pool job that saves; saves are serialised here.
#pragma once

#include <filesystem>
#include <optional>

#include "quillet/core/core_error.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {

// `write_project_file` (project_io.hpp) and the renames above.
CoreResult<void> write_project_holding_takes(
    const Project& project, const std::filesystem::path& target,
    const std::optional<std::filesystem::path>& records = std::nullopt);

}  // namespace quillet::core
