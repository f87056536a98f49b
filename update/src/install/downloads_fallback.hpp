// The fallback of an install that cannot replace the program in place: the
// verified package goes to the user's Downloads folder, which opens.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quillet::update {

// `xdg-user-dir DOWNLOAD`, or $HOME/Downloads when the tool is missing or
// names the home folder itself; none without HOME.
std::optional<std::filesystem::path> downloads_folder();

// "Quillet-<version>-linux_x86_64.tar.xz", or ".tar" for a plain package.
std::string package_file_name(std::string_view version, std::span<const std::uint8_t> package);

// Writes the package into the Downloads folder (made when missing) through a
// unique temporary file, synced and renamed into place, then reads it back and
// compares its SHA-256 with `sha256`; then opens the folder. Returns the
// file's path, or what failed.
tl::expected<std::filesystem::path, std::string> save_to_downloads(
    std::span<const std::uint8_t> package, std::string_view version, std::string_view sha256);

}  // namespace quillet::update
