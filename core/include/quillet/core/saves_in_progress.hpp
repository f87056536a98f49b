// A save writes the whole project into a temporary file beside its target and
// renames it into place at the end. A run killed midway leaves that temporary
// behind, as large as the project, under a name the user does not recognise.
// So every save keeps a small record in the data folder ("saves in progress"):
// written before the temporary file is created, naming the target and the
// temporary, and removed once the temporary was renamed over the target (or
// removed after a failure). At start-up the records of runs that ended tell
// which temporaries to remove.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace quillet::core {

// The folder under the data folder that holds the records.
inline constexpr const char* kSavesInProgressFolder = "saves in progress";

struct EndedSaves {
    // Temporary files removed, and their bytes.
    std::size_t removed = 0;
    std::uint64_t bytes = 0;
};

// Removes the temporary files named by records in `records` whose writing
// program has certainly ended, by the rule sample files follow
// (sample_file_owner.hpp: a save holds its record's and its temporary's lock
// until it is done), then those records. A record of a program still running
// (this one included, or one in another process namespace) stays with its
// file. Only a file named as that writer's temporary of that target is ever
// removed, whatever a record says.
EndedSaves remove_ended_saves_temporaries(const std::filesystem::path& records);

}  // namespace quillet::core
