// A program for the tests of take recovery: it makes a take the way the
// recorder does and holds it until it is killed.
//   quillet_take_holder <folder> <ready file> [<pid>]
// makes a take in <folder> (48 kHz stereo) holding a tenth of a second,
// gives it, when <pid> is given, the name it would have if that process had
// made it on this machine, writes the take's file name into <ready file> and
// waits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assets/sample_file_name.hpp"
#include "quillet/core/temp_file.hpp"

namespace {

using namespace quillet::core;
namespace fs = std::filesystem;

int hold(const fs::path& folder, const fs::path& ready, std::optional<pid_t> pid) {
    auto file = TempFile::create_in(folder, take_file_suffix({48000, 2}).c_str());
    if (!file) {
        std::fprintf(stderr, "no take: %s\n", file.error().display().c_str());
        return 2;
    }
    const std::vector<float> samples(2 * 4800, 0.25f);
    const auto bytes = static_cast<ssize_t>(samples.size() * sizeof(float));
    if (::write(file->fd(), samples.data(), static_cast<std::size_t>(bytes)) != bytes)
        return 2;
    if (pid) {
        SampleFileOwner owner = this_run_owner();
        owner.process.pid = *pid;
        const auto name = sample_file_name_owned_by(file->path().filename().string(), owner);
        if (!name || !file->rename_in_folder(*name))
            return 2;
    }
    // Replaced whole, so the reader never sees half a name.
    const fs::path partial = ready.string() + ".partial";
    std::ofstream(partial) << file->path().filename().string();
    fs::rename(partial, ready);
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2)
        return hold(args[0], args[1], std::nullopt);
    if (args.size() == 3)
        return hold(args[0], args[1], static_cast<pid_t>(std::atoi(args[2].c_str())));
    std::fprintf(stderr, "usage: quillet_take_holder <folder> <ready file> [<pid>]\n");
    return 64;
}
