// Replacing a small file (a preference, the remembered output device) so that
// a crash, a full disk or a power cut leaves either the old content or the new
// one, never a part of it: the content goes into a new temporary file beside
// the target (created exclusively, under a name no other writer uses), is
// flushed to disk and renamed over the target, and then the folder is flushed
// so that the rename itself lasts.
#pragma once

#include <tl/expected.hpp>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace quillet::base {

// The folder must exist. On failure the target is as it was and no temporary
// file is left.
tl::expected<void, std::error_code> replace_file_contents(const std::filesystem::path& target,
                                                          std::string_view content);

}  // namespace quillet::base
