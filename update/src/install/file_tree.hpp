// Folder work beside the installed program that never follows a link: another
// user who can write there must not be able to redirect it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillet::update {

// The private prefix of our staging and backup folders beside the root.
inline constexpr std::string_view kStagingPrefix = ".quillet.staging-";

// Removes `path` and everything under it; links are removed, never followed.
// False (with errno's text in `error`) when something could not be removed.
bool remove_tree(const std::filesystem::path& path, std::string* error = nullptr);

// Removes what an interrupted install left in `parent`: folders of ours
// (our prefix, owned by this user, not links).
void remove_stale_staging(const std::filesystem::path& parent);

// A file can be made in `folder` (made with O_CREAT, O_EXCL and O_NOFOLLOW, and
// removed at once).
bool can_write_in(const std::filesystem::path& folder);

// A fresh private folder `parent/.quillet.staging-XXXXXX`; empty on failure.
std::filesystem::path make_staging_folder(const std::filesystem::path& parent);

}  // namespace quillet::update
