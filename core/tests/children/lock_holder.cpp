// A program for the tests of sample files' locks: it holds an open file
// description lock for writing over a range of a file until it is killed.
//   quillet_lock_holder <file> <start> <length> <ready file>
// writes "locked" into <ready file> once the lock is held.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: quillet_lock_holder <file> <start> <length> <ready file>\n");
        return 64;
    }
    const int fd = ::open(args[0].c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 2;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(std::strtoll(args[1].c_str(), nullptr, 10));
    lock.l_len = static_cast<off_t>(std::strtoll(args[2].c_str(), nullptr, 10));
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
        return 3;
    // Replaced whole, so the reader never sees a half-written file.
    const std::string partial = args[3] + ".partial";
    std::ofstream(partial) << "locked";
    std::filesystem::rename(partial, args[3]);
    for (;;)
        ::pause();
}
