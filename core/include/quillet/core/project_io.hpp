// The single-file ".quillet" project: "QUILLET1", the manifest's byte length
// (64-bit little-endian), the manifest as compact JSON, then the raw samples of
// every asset a clip uses, in manifest order. Nothing outside the file is needed
// to open it.
//
// Both functions run on worker-pool jobs, never on the UI thread.
#pragma once

#include <filesystem>
#include <optional>

#include "quillet/core/core_error.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {

// Writes `project` (a copy of the open project) to `target`. The file is written
// under a unique temporary name in the target's folder, flushed to disk and then
// renamed over the target, so the target is always either the old file or the
// new one, whole, even when two saves race or the process dies. On failure the
// temporary file is removed and the target is untouched. Given `records` (the
// data folder's "saves in progress", saves_in_progress.hpp), the save is
// recorded there while its temporary file exists, so that the temporary of a
// killed save is removed at the next start.
CoreResult<void> write_project_file(
    const Project& project, const std::filesystem::path& target,
    const std::optional<std::filesystem::path>& records = std::nullopt);

// Reads a project file into a new project whose assets live in new sample
// files, and raises the object id counter past every id in it.
CoreResult<Project> read_project_file(const std::filesystem::path& path);

}  // namespace quillet::core
