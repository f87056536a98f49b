// A folder that is there but takes no file, refused even to root: its path
// leaves no room for a file's name in it (the system's path limit). Tests of
// what a failing temporary folder does point TMPDIR at it; a missing TMPDIR
// would be made, and one that is a file would give way to /tmp.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

#include "quillet/testing/temp_dir.hpp"

namespace quillet::testing {

class FolderThatTakesNoFile {
  public:
    FolderThatTakesNoFile() : path_(dir_.path()) {
        // Under PATH_MAX (4096 with its NUL) itself, past it with any name.
        constexpr std::size_t kLength = 4040;
        while (path_.string().size() < kLength)
            path_ /= std::string(std::min<std::size_t>(200, kLength - path_.string().size()), 'd');
        std::filesystem::create_directories(path_);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    TempDir dir_;
    std::filesystem::path path_;
};

}  // namespace quillet::testing
