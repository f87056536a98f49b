/*
 * Copies a byte range between two descriptors using only positioned calls, so neither file's
 * offset moves and pieces can run at once. Ranges over 16 MiB are cut into pieces for the worker
 * pool. Each piece tries copy_file_range first. When the kernel refuses the pair of files, the
 * piece finishes from the caller's memory copy or through a bounce buffer. When several pieces
 * fail, the error of the lowest one is reported.
 */
#include "assets/file_range_copy.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "quillet/base/worker_pool.hpp"

namespace quillet::core {
namespace {

// Large enough that a piece is worth a task, small enough that a few cores
// share even a single asset's payload.
constexpr std::uint64_t kPiece = 16 * 1024 * 1024;
// Size of the bounce buffer used for a piece the kernel cannot copy.
constexpr std::size_t kBounce = 256 * 1024;

// A failure to write the copy: of `out_folder` when one is given.
CoreError write_error(int err, const std::filesystem::path& out_folder) {
    CoreError error = CoreError::io_errno(err);
    return out_folder.empty() ? error : std::move(error).of_folder(out_folder);
}

// Retries EINTR and short writes at the advanced offset. A write of zero bytes becomes EIO instead
// of an endless loop.
CoreResult<void> pwrite_all(int fd, const std::byte* p, std::size_t bytes, std::uint64_t offset,
                            const std::filesystem::path& out_folder) {
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(write_error(errno, out_folder));
        }
        if (n == 0)
            return tl::unexpected(write_error(EIO, out_folder));
        p += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::size_t>(n);
    }
    return {};
}

// One piece: the kernel first; on a refusal that says "not between these
// files", the memory copy or a bounce buffer.
CoreResult<void> copy_piece(int in, std::uint64_t in_offset, int out, std::uint64_t out_offset,
                            std::uint64_t bytes, std::span<const std::byte> fallback,
                            std::uint64_t fallback_offset,
                            const std::filesystem::path& out_folder) {
    auto in_off = static_cast<off_t>(in_offset);
    auto out_off = static_cast<off_t>(out_offset);
    std::uint64_t left = bytes;
    // The kernel advances in_off and out_off itself; n == 0 means the source ended early.
    while (left > 0) {
        const ssize_t n =
            ::copy_file_range(in, &in_off, out, &out_off, static_cast<std::size_t>(left), 0);
        if (n > 0) {
            left -= static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0)
            return tl::unexpected(unexpected_end_of_file());
        if (errno == EINTR)
            continue;
        // Only the written file runs out of room; an I/O error names neither.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
            return tl::unexpected(write_error(errno, out_folder));
        // These errors say the kernel cannot copy between these files, so the loop breaks to a
        // fallback that resumes after the bytes already copied.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
            errno != EBADF) {
            return tl::unexpected(CoreError::io_errno(errno));
        }
        break;
    }
    const std::uint64_t done = bytes - left;
    if (left == 0)
        return {};
    // fallback starts at the range's first byte. A piece at 32 MiB whose kernel copy stopped after
    // 4 MiB therefore writes from fallback[36 MiB].
    if (!fallback.empty()) {
        return pwrite_all(out, fallback.data() + fallback_offset + done,
                          static_cast<std::size_t>(left), out_offset + done, out_folder);
    }
    // Read errors stay plain I/O errors; only writes are tied to out_folder.
    std::vector<std::byte> buffer(kBounce);
    for (std::uint64_t at = done; at < bytes;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBounce, bytes - at));
        const ssize_t n = ::pread(in, buffer.data(), want, static_cast<off_t>(in_offset + at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(CoreError::io_errno(errno));
        }
        if (n == 0)
            return tl::unexpected(unexpected_end_of_file());
        if (auto r = pwrite_all(out, buffer.data(), static_cast<std::size_t>(n), out_offset + at,
                                out_folder);
            !r)
            return r;
        at += static_cast<std::uint64_t>(n);
    }
    return {};
}

}  // namespace

CoreError unexpected_end_of_file() {
    return CoreError::io_text("unexpected end of file");
}

CoreResult<void> copy_file_range_parallel(int in, std::uint64_t in_offset, int out,
                                          std::uint64_t out_offset, std::uint64_t bytes,
                                          std::span<const std::byte> fallback,
                                          const std::filesystem::path& out_folder) {
    // The piece count rounds up, so 40 MiB gives pieces of 16, 16 and 8 MiB. Zero or one piece
    // runs inline, and zero bytes succeed at once.
    const std::uint64_t pieces = (bytes + kPiece - 1) / kPiece;
    if (pieces <= 1)
        return copy_piece(in, in_offset, out, out_offset, bytes, fallback, 0, out_folder);
    // The error of the earliest failing piece, so that a source cut short
    // reports its end and not whatever another piece met.
    std::mutex lock;
    std::optional<std::pair<std::uint64_t, CoreError>> first_error;
    // Each piece uses its own offsets, and a failing piece does not stop the others.
    const auto copy_pieces = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint64_t at = i * kPiece;
            const std::uint64_t n = std::min(kPiece, bytes - at);
            auto r =
                copy_piece(in, in_offset + at, out, out_offset + at, n, fallback, at, out_folder);
            if (!r) {
                std::lock_guard guard(lock);
                // Keeps the lowest piece index, whatever order the pieces finish in.
                if (!first_error || first_error->first > i)
                    first_error.emplace(i, r.error());
            }
        }
    };
    base::parallel_for_chunks(static_cast<std::size_t>(pieces), 1, copy_pieces);
    if (first_error)
        return tl::unexpected(first_error->second);
    return {};
}

}  // namespace quillet::core
