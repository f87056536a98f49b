// Whether a program holds a lock on a file, as the maker of a sample file
// holds one on it for the file's whole life. A killed program's locks go a
// moment after it was reaped (the kernel closes its mapped files last), so a
// test that kills one waits for this before it looks at what was left.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace quillet::testing {

inline bool locked_by_another(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace quillet::testing
