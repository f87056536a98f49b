// A program for the tests of take recovery: a take being recorded by a program
// whose lock does not reach the one judging it (another machine over a share
// without locks), so it holds none.
//   quillet_take_writer <take> <stop file> <done file>
// makes <take> and appends a tenth of a second of 48 kHz stereo to it every
// tenth of a second, block n (from 0) holding the value n + 1, until <stop
// file> is there; then writes how many blocks it wrote into <done file>.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

int write_until_stopped(const fs::path& take, const fs::path& stop, const fs::path& done) {
    const int fd = ::open(take.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::perror("no take");
        return 2;
    }
    std::size_t blocks = 0;
    while (!fs::exists(stop)) {
        const std::vector<float> samples(2 * 4800, static_cast<float>(blocks + 1));
        const auto bytes = static_cast<ssize_t>(samples.size() * sizeof(float));
        if (::write(fd, samples.data(), static_cast<std::size_t>(bytes)) != bytes)
            return 2;
        ++blocks;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(fd);
    // Replaced whole, so the reader never sees half a number.
    const fs::path partial = done.string() + ".partial";
    std::ofstream(partial) << blocks;
    fs::rename(partial, done);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4)
        return write_until_stopped(argv[1], argv[2], argv[3]);
    std::fprintf(stderr, "usage: quillet_take_writer <take> <stop file> <done file>\n");
    return 64;
}
