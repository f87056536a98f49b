// Renaming a file inside one folder without ever replacing another file.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillet::core {

// Renames `from` to `to` inside the folder open as `dir` (or AT_FDCWD, the
// names then paths), failing with EEXIST rather than replacing a file at
// `to`. Where the file system cannot refuse in one step, a hard link does the
// same; where it has neither (sshfs and other FUSE file systems), a plain
// rename once nothing stands at `to`. That look and the rename are two
// steps; the names given here carry six random characters and an owner (or
// are the next free name of a recovered take's WAV file), so that another
// program aims at the same name in that moment is unlikely.
inline int rename_no_replace(int dir, const char* from, const char* to) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    if (::linkat(dir, from, dir, to, 0) == 0) {
        ::unlinkat(dir, from, 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    struct stat standing {};
    if (::fstatat(dir, to, &standing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::renameat(dir, from, dir, to);
}

}  // namespace quillet::core
