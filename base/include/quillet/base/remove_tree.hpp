// Removing a file or a whole folder without ever following a link: a link
// inside the tree, or the path itself being a link, is removed as a link, so a
// tree someone else can write into cannot redirect the removal elsewhere.
#pragma once

#include <filesystem>
#include <string>

namespace quillet::base {

// Removes `path` and everything under it. True when nothing is left there (a
// missing path included); false, with errno's text in `error`, when something
// could not be removed.
bool remove_tree(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace quillet::base
