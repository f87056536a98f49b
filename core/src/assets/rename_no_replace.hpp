// Renaming a file inside one folder without ever replacing another file.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace quillet::core {

// Renames `from` to `to` inside the folder open as `dir` (or AT_FDCWD, the
// names then paths), failing with EEXIST rather than replacing a file at
// `to`. Where the file system cannot refuse in one step, a hard link does the
// same.
inline int rename_no_replace(int dir, const char* from, const char* to) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::linkat(dir, from, dir, to, 0) != 0)
        return -1;
    ::unlinkat(dir, from, 0);
    return 0;
}

}  // namespace quillet::core
