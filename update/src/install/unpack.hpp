// Unpacking a verified package into the staging folder.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace quillet::update {

struct UnpackLimits {
    // The unpacked bytes and entries a package may hold.
    std::uint64_t max_bytes = std::uint64_t{4} << 30;
    std::uint64_t max_entries = 100000;
};

// Unpacks a tar (plain or xz) from memory into the empty folder `into`.
// Only regular files and folders, at relative paths without ".."; links,
// devices and FIFOs are refused, and so is an entry given twice. Modes are
// normalised: folders 0755, files 0644, or 0755 where the archive marks them
// executable. Says what was refused.
tl::expected<void, std::string> unpack_package(std::span<const std::uint8_t> package,
                                               const std::filesystem::path& into,
                                               const UnpackLimits& limits = {});

}  // namespace quillet::update
