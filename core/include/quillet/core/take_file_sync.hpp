// A take's own handle for waiting until its file is on the disk. It holds a
// handle of its own on the file (and the folder's path), so a wait may go on
// after the RecordingSink has been turned into an asset and closed its
// writer: stopping a take hands the take over at once, and its last sync ends
// apart (the engine's "quillet-recsync"). A file renamed or removed meanwhile
// is still synced through the handle; its folder is synced by its path.
//
// One wait at a time: the first also syncs the file's entry in its folder.
#pragma once

#include <filesystem>
#include <memory>

#include "quillet/core/core_error.hpp"

namespace quillet::core {

class TakeFileSync {
  public:
    // A handle of its own on the open file `fd` (which the caller keeps), in
    // `folder`.
    static CoreResult<std::shared_ptr<TakeFileSync>> open(int fd, std::filesystem::path folder);
    ~TakeFileSync();
    TakeFileSync(const TakeFileSync&) = delete;
    TakeFileSync& operator=(const TakeFileSync&) = delete;

    // Waits until what was written to the file is on the disk, and the first
    // time also its entry in its folder.
    CoreResult<void> wait_for_disk();

  private:
    TakeFileSync(int fd, std::filesystem::path folder) : fd_(fd), folder_(std::move(folder)) {}
    int fd_ = -1;
    std::filesystem::path folder_;
    bool entry_synced_ = false;
};

}  // namespace quillet::core
