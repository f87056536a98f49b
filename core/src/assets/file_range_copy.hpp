// Copies of byte ranges between files, for the project file's payloads: inside
// the kernel where the file systems allow it, split into pieces that the worker
// pool copies at the same time (a payload is hundreds of megabytes; one thread
// copying it leaves the machine's memory bandwidth mostly unused).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "quillet/core/core_error.hpp"

namespace quillet::core {

// Copies `bytes` bytes of `in` from `in_offset` to `out` at `out_offset`, without
// moving either file's position. `fallback`, when not empty, holds the same
// bytes in memory and is written from instead when the kernel cannot copy
// between the two files. A source that ends early fails with "unexpected end of
// file". `out_folder`, when not empty, is the folder `out` is in: a failure to
// write `out` (no room, a quota, an I/O error of the write) is an error of that
// folder (CoreError::folder), not of the file being read.
CoreResult<void> copy_file_range_parallel(int in, std::uint64_t in_offset, int out,
                                          std::uint64_t out_offset, std::uint64_t bytes,
                                          std::span<const std::byte> fallback = {},
                                          const std::filesystem::path& out_folder = {});

// CoreError::Io "unexpected end of file".
CoreError unexpected_end_of_file();

}  // namespace quillet::core
