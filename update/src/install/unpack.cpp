/*
 * Unpacks a tar archive, plain or xz-compressed, from a memory buffer into an existing folder,
 * refusing anything that is not a regular file or folder at a relative path. Each entry's path is
 * split into components, and the folders leading to it are opened one level at a time from a
 * descriptor of the target with openat and O_NOFOLLOW, so no link on disk is followed; files are
 * created with O_EXCL. Entry and byte totals are checked against UnpackLimits as headers arrive,
 * and the first refusal returns a message naming the entry.
 */
#include "install/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace quillet::update {
namespace {

using Unexpected = tl::unexpected<std::string>;

// The largest single pwrite, 1 MiB.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Owns one descriptor and closes it when destroyed; -1 means none.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    // Swapping hands the old descriptor to the source, which closes it when destroyed, so
    // assigning a temporary closes the previous descriptor at once.
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// The entry's path as components; none when it is absolute or climbs out.
std::optional<std::vector<std::string>> components_of(std::string_view path) {
    // Traces: "./a//b/" gives {"a", "b"}, since empty and "." pieces are skipped; "a/../b" and
    // "/etc" give none; "." gives an empty list.
    if (path.empty() || path.front() == '/')
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Using <= lets the piece after the last slash be examined too, with find's npos clamped to
    // the size.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = slash + 1;
    }
    return parts;
}

// Opens (making it when missing) the folder `name` inside `parent`, never
// through a link.
Fd open_folder(int parent, const std::string& name) {
    // Only a folder made here has its mode forced to 0755 past the umask; an existing one keeps
    // its mode. Either is opened only when it is a real folder, not a link; otherwise the Fd holds
    // -1.
    if (mkdirat(parent, name.c_str(), 0755) == 0)
        fchmodat(parent, name.c_str(), 0755, 0);
    return Fd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

tl::expected<void, std::string> unpack_package(std::span<const std::uint8_t> package,
                                               const std::filesystem::path& into,
                                               const UnpackLimits& limits) {
    // ArchiveFree releases the reader on every return path.
    std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
    if (!a)
        return Unexpected("cannot read archives");
    archive_read_support_filter_xz(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_memory(a.get(), package.data(), package.size()) != ARCHIVE_OK)
        return Unexpected(fmt::format("not a tar package: {}", archive_error_string(a.get())));
    const Fd root(open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0)
        return Unexpected(fmt::format("cannot open the staging folder: {}", std::strerror(errno)));

    std::uint64_t entries = 0;
    std::uint64_t total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        // Warnings are accepted; only results below ARCHIVE_WARN, ARCHIVE_FAILED and
        // ARCHIVE_FATAL, stop the unpack.
        if (rc < ARCHIVE_WARN)
            return Unexpected(fmt::format("damaged package: {}", archive_error_string(a.get())));
        // Every header counts, including folders and the top folder.
        if (++entries > limits.max_entries)
            return Unexpected("too many entries");
        const char* raw = archive_entry_pathname(entry);
        if (raw == nullptr)
            return Unexpected("an entry without a usable name");
        const auto parts = components_of(raw);
        if (!parts)
            return Unexpected(fmt::format("an entry outside the package: {}", raw));
        if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr)
            return Unexpected(fmt::format("a link: {}", raw));
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR)
            return Unexpected(fmt::format("neither a file nor a folder: {}", raw));
        if (parts->empty()) {
            // The package's own top folder ("./").
            if (type == AE_IFDIR)
                continue;
            return Unexpected("a file without a name");
        }

        // The folders leading to the entry.
        Fd parent(dup(root.get()));
        // Starts from a duplicate of root so each assignment below closes the previous level
        // without closing root; a folder missing on the way is made.
        for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
            parent = open_folder(parent.get(), (*parts)[i]);
            if (parent.get() < 0)
                return Unexpected(fmt::format("cannot make the folder of {}", raw));
        }
        const std::string& name = parts->back();
        if (type == AE_IFDIR) {
            if (open_folder(parent.get(), name).get() < 0)
                return Unexpected(fmt::format("cannot make the folder {}", raw));
            continue;
        }
        // Counted as announced: a sparse entry could otherwise claim any size.
        const la_int64_t declared = archive_entry_size(entry);
        // Subtracting from the limit cannot wrap because total never exceeds max_bytes: with 4 GiB
        // allowed and 3 GiB counted, an entry declaring 1.5 GiB is refused.
        if (declared < 0 || static_cast<std::uint64_t>(declared) > limits.max_bytes - total)
            return Unexpected("the package unpacks to too many bytes");
        total += static_cast<std::uint64_t>(declared);
        // Any execute bit gives 0755: 0700 becomes 0755, and 0600 becomes 0644.
        const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
        // O_EXCL makes a second entry for the same path, or a file where a folder was made, fail
        // with EEXIST.
        const Fd file(openat(parent.get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.get() < 0) {
            return Unexpected(errno == EEXIST
                                  ? fmt::format("an entry given twice: {}", raw)
                                  : fmt::format("cannot write {}: {}", raw, std::strerror(errno)));
        }
        // The process's mask must not change what the package says.
        fchmod(file.get(), mode);
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int r = archive_read_data_block(a.get(), &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN)
                return Unexpected(
                    fmt::format("damaged package: {}", archive_error_string(a.get())));
            // Each block must lie within the declared size: with 100 bytes declared, a block of 20
            // at offset 90 is refused.
            if (offset < 0 ||
                static_cast<std::uint64_t>(offset) + size > static_cast<std::uint64_t>(declared)) {
                return Unexpected(fmt::format("damaged package: {}", raw));
            }
            const auto* p = static_cast<const char*>(block);
            std::size_t left = size;
            // Writing at the block's own offset leaves the gaps of a sparse entry as holes.
            off_t at = static_cast<off_t>(offset);
            while (left > 0) {
                // In pieces: one write of hundreds of megabytes is many times
                // slower than the same bytes a megabyte at a time.
                const ssize_t n = pwrite(file.get(), p, std::min(left, kWritePiece), at);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return Unexpected(
                        fmt::format("cannot write {}: {}", raw, std::strerror(errno)));
                p += n;
                left -= static_cast<std::size_t>(n);
                at += n;
            }
        }
        // A sparse tail leaves the file shorter than the entry says.
        if (ftruncate(file.get(), static_cast<off_t>(archive_entry_size(entry))) != 0)
            return Unexpected(fmt::format("cannot write {}: {}", raw, std::strerror(errno)));
    }
    return {};
}

}  // namespace quillet::update
