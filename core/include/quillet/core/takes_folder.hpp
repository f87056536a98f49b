// Where a take's sample file lives from its first frame until a project file
// or "Recovered" holds it: "takes" in the folder of the user's files, beside
// "Recovered". Not the temporary folder, which the system may empty at every
// boot (Debian does), so that a take cut short by a power cut or a reset is
// still there for the next start to recover (take_recovery.hpp). Other sample
// files can be made again and stay in the temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "quillet/core/core_error.hpp"

namespace quillet::core {

// The folder under the user's files folder that holds takes.
inline constexpr const char* kTakesFolder = "takes";

struct TakesFolder {
    std::filesystem::path path;
    // Why the takes folder could not be had: `path` is then the temporary
    // folder, so that the take still records.
    std::optional<CoreError> fallback_reason;
    // The folders whose entries for the folders made here are not on the disk
    // yet, outermost first: the take's own syncs sync them (take_file_sync.hpp).
    std::vector<std::filesystem::path> unsynced_folders;
};

// `data_dir`/takes, made (0700, with missing ancestors) when it is missing;
// the parent of each folder made here is left in `unsynced_folders`, for the
// take's first sync to put on the disk with the take's own entry, so that
// starting a take never waits for the disk. The temporary folder when there
// is no data folder or the takes folder cannot be made. Never on a real-time
// thread.
TakesFolder choose_takes_folder(const std::optional<std::filesystem::path>& data_dir);

}  // namespace quillet::core
