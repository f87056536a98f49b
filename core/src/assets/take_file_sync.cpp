#include "quillet/core/take_file_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "replacement_file.hpp"

namespace quillet::core {

CoreResult<std::shared_ptr<TakeFileSync>> TakeFileSync::open(int fd, std::filesystem::path folder) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    return std::shared_ptr<TakeFileSync>(new TakeFileSync(own, std::move(folder)));
}

TakeFileSync::~TakeFileSync() {
    if (fd_ >= 0)
        ::close(fd_);
}

CoreResult<void> TakeFileSync::wait_for_disk() {
    // EINVAL: a file system that cannot sync at all; there is nothing to wait for.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        return tl::unexpected(CoreError::io_errno(errno));
    if (!entry_synced_) {
        if (auto r = sync_folder(folder_); !r)
            return tl::unexpected(r.error());
        entry_synced_ = true;
    }
    return {};
}

}  // namespace quillet::core
