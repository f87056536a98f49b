// Replacing a small file through a temporary beside it: the new content or the
// old one, never a part, and no temporary left behind either way.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quillet/base/file_replace.hpp"
#include "quillet/testing/temp_dir.hpp"

namespace quillet::base {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileReplace, WritesAndReplacesLeavingNoTemporary) {
    quillet::testing::TempDir dir;
    const fs::path target = dir / "language.txt";
    ASSERT_TRUE(replace_file_contents(target, "vi"));
    EXPECT_EQ(read_file(target), "vi");
    ASSERT_TRUE(replace_file_contents(target, std::string("en\0x", 4)));
    EXPECT_EQ(read_file(target), std::string("en\0x", 4));
    ASSERT_TRUE(replace_file_contents(target, ""));
    EXPECT_EQ(read_file(target), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"language.txt"});
}

TEST(FileReplace, FailuresLeaveTheTargetAndNoTemporary) {
    quillet::testing::TempDir dir;
    // No folder to write into.
    const auto missing = replace_file_contents(dir / "gone" / "theme.txt", "dark");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    // A folder where the file should be: the rename fails, the folder stays.
    fs::create_directory(dir / "keymap.txt");
    const auto over_folder = replace_file_contents(dir / "keymap.txt", "logic");
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error(), std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(dir / "keymap.txt"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"keymap.txt"});
}

}  // namespace
}  // namespace quillet::base
