#include "quillet/base/file_replace.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quillet::base {
namespace {

namespace fs = std::filesystem;

std::error_code errno_code(int err) {
    return {err != 0 ? err : EIO, std::generic_category()};
}

// A new file beside `target`, opened for writing; its path in `path`.
tl::expected<int, std::error_code> create_temp_beside(const fs::path& target, fs::path& path) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return tl::unexpected(errno_code(errno));
        std::string name = target.filename().string() + '.';
        for (unsigned char r : random)
            name += kAlphabet[r % (sizeof kAlphabet - 1)];
        name += ".tmp";
        path = target.parent_path() / name;
        // 0666 less the umask, like any file the user's programs create.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return tl::unexpected(errno_code(errno));
    }
    return tl::unexpected(errno_code(EEXIST));
}

std::error_code write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_code(errno);
        }
        if (n == 0)
            return errno_code(EIO);
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Data on disk, handle closed: close reports late write errors on some file
// systems, so it is checked too.
std::error_code sync_and_close(int fd) {
    std::error_code ec;
    if (::fsync(fd) != 0)
        ec = errno_code(errno);
    if (::close(fd) != 0 && !ec)
        ec = errno_code(errno);
    return ec;
}

void sync_folder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder at all; the rename stands regardless.
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

tl::expected<void, std::error_code> replace_file_contents(const fs::path& target,
                                                          std::string_view content) {
    fs::path temp;
    const auto fd = create_temp_beside(target, temp);
    if (!fd)
        return tl::unexpected(fd.error());
    std::error_code ec = write_all(*fd, content);
    if (ec) {
        ::close(*fd);
    } else {
        ec = sync_and_close(*fd);
    }
    if (!ec && ::rename(temp.c_str(), target.c_str()) != 0)
        ec = errno_code(errno);
    if (ec) {
        ::unlink(temp.c_str());
        return tl::unexpected(ec);
    }
    sync_folder(target.parent_path());
    return {};
}

}  // namespace quillet::base
