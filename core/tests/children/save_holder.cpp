// A program for the tests of saves in progress: it starts a save the way a
// project save does and holds it, written and on disk but not yet renamed
// over its target, until it is killed.
//   quillet_save_holder <target> <records folder> <ready file>
// writes the save's temporary file's path into <ready file> and waits.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "replacement_file.hpp"

namespace {

using namespace quillet::core;
namespace fs = std::filesystem;

int hold(const fs::path& target, const fs::path& records, const fs::path& ready) {
    auto file = ReplacementFile::create(target, ".quillet.tmp", records);
    if (!file) {
        std::fprintf(stderr, "no save: %s\n", file.error().display().c_str());
        return 2;
    }
    const std::string content(4096, 'q');
    if (::write(file->fd(), content.data(), content.size()) !=
        static_cast<ssize_t>(content.size())) {
        return 2;
    }
    // Its own handle closed, as a save's is before the rename.
    if (!file->sync_and_close())
        return 2;
    const fs::path partial = ready.string() + ".partial";
    std::ofstream(partial) << file->path().string();
    fs::rename(partial, ready);
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3)
        return hold(args[0], args[1], args[2]);
    std::fprintf(stderr, "usage: quillet_save_holder <target> <records folder> <ready file>\n");
    return 64;
}
