// A take's own handle for waiting until its file is on the disk. It holds a
// handle of its own on the file (and the folder's path), so a wait may go on
// after the RecordingSink has been turned into an asset and closed its
// writer: stopping a take hands the take over at once, and its last sync ends
// apart (the engine's "quillet-recsync"). A file renamed or removed meanwhile
// is still synced through the handle; its folder is synced by its path.
//
// One wait at a time: the first also syncs the file's entry in its folder,
// and the entries of the folders made for the take (takes_folder.hpp).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "quillet/core/core_error.hpp"

namespace quillet::core {

class TakeFileSync {
  public:
    // A handle of its own on the open file `fd` (which the caller keeps) at
    // `path`; `unsynced_folders` (outermost first) are synced by the first
    // wait after the file's own folder.
    static CoreResult<std::shared_ptr<TakeFileSync>> open(
        int fd, std::filesystem::path path,
        std::vector<std::filesystem::path> unsynced_folders = {});
    ~TakeFileSync();
    TakeFileSync(const TakeFileSync&) = delete;
    TakeFileSync& operator=(const TakeFileSync&) = delete;

    // Waits until what was written to the file is on the disk, and the first
    // time also its entry in its folder and the folders made for it.
    CoreResult<void> wait_for_disk();

    // The file still has the name it was made with. Once it has not (removed:
    // discarded, or saved elsewhere first; renamed by the save of a project
    // that holds it), nothing is left that a wait would guard. Any thread.
    bool still_where_made() const;

  private:
    TakeFileSync(int fd, std::filesystem::path path, std::vector<std::filesystem::path> unsynced)
        : fd_(fd), path_(std::move(path)), unsynced_folders_(std::move(unsynced)) {}
    int fd_ = -1;
    std::filesystem::path path_;
    std::vector<std::filesystem::path> unsynced_folders_;
    bool entry_synced_ = false;
};

}  // namespace quillet::core
