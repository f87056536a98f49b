#include "quillet/core/take_file_sync.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "replacement_file.hpp"

namespace quillet::core {

CoreResult<std::shared_ptr<TakeFileSync>> TakeFileSync::open(
    int fd, std::filesystem::path path, std::vector<std::filesystem::path> unsynced_folders) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    return std::shared_ptr<TakeFileSync>(
        new TakeFileSync(own, std::move(path), std::move(unsynced_folders)));
}

TakeFileSync::~TakeFileSync() {
    if (fd_ >= 0)
        ::close(fd_);
}

CoreResult<void> TakeFileSync::wait_for_disk() {
    // EINVAL: a file system that cannot sync at all; there is nothing to wait for.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        return tl::unexpected(CoreError::io_errno(errno));
    // The folders made for the take are synced here rather than when they were
    // made, so that starting a take never waits for the disk. That asks no more
    // of a power cut than the file's own entry already does: until this first
    // wait has ended, nothing of the take counts as on the disk
    // (`frames_on_disk`), and once it has, the file and every folder on its path
    // are.
    if (!entry_synced_) {
        if (auto r = sync_folder(path_.parent_path()); !r)
            return tl::unexpected(r.error());
        for (const std::filesystem::path& folder : unsynced_folders_) {
            if (auto r = sync_folder(folder); !r)
                return tl::unexpected(r.error());
        }
        entry_synced_ = true;
    }
    return {};
}

bool TakeFileSync::still_where_made() const {
    struct stat own {};
    struct stat named {};
    if (::fstat(fd_, &own) != 0 || own.st_nlink == 0)
        return false;
    // An error other than a missing name: the file may still be there.
    if (::stat(path_.c_str(), &named) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return named.st_dev == own.st_dev && named.st_ino == own.st_ino;
}

}  // namespace quillet::core
