// Folder work beside the installed program that never follows a link: another
// user who can write there must not be able to redirect it.
#pragma once

#include <filesystem>
#include <string_view>

#include "quillet/base/remove_tree.hpp"

namespace quillet::update {

using base::remove_tree;

// The private prefix of our staging and backup folders beside the root.
inline constexpr std::string_view kStagingPrefix = ".quillet.staging-";

// Removes what an interrupted install left in `parent`: folders of ours
// (our prefix, owned by this user, not links).
void remove_stale_staging(const std::filesystem::path& parent);

// A file can be made in `folder` (made with O_CREAT, O_EXCL and O_NOFOLLOW, and
// removed at once).
bool can_write_in(const std::filesystem::path& folder);

// A fresh private folder `parent/.quillet.staging-XXXXXX`; empty on failure.
std::filesystem::path make_staging_folder(const std::filesystem::path& parent);

}  // namespace quillet::update
