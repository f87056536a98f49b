#include "replacement_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "process_stamp.hpp"
#include "quillet/base/log.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRandomChars = 6;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string target_stem(const fs::path& target) {
    return target.filename().replace_extension().string();
}

// The writer when `name` is a temporary file of `stem` with `suffix`.
std::optional<SampleFileOwner> writer_of(std::string_view name, std::string_view stem,
                                         std::string_view suffix) {
    if (name.size() <= stem.size() + 1 + suffix.size() || !name.starts_with(stem) ||
        name[stem.size()] != '.' || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    std::string_view tag = name.substr(stem.size() + 1);
    tag.remove_suffix(suffix.size());
    // "<owner>-<six random>"
    if (tag.size() <= kRandomChars + 1 || tag[tag.size() - kRandomChars - 1] != '-')
        return std::nullopt;
    for (char c : tag.substr(tag.size() - kRandomChars)) {
        if (std::string_view(kAlphabet).find(c) == std::string_view::npos)
            return std::nullopt;
    }
    return parse_owner(tag.substr(0, tag.size() - kRandomChars - 1));
}

}  // namespace

std::optional<SampleFileOwner> temporary_file_writer(std::string_view name, const fs::path& target,
                                                     std::string_view suffix) {
    return writer_of(name, target_stem(target), suffix);
}

CoreResult<ReplacementFile> ReplacementFile::create(const fs::path& target, std::string_view suffix,
                                                    const std::optional<fs::path>& records) {
    const fs::path folder = target.parent_path();
    const std::string stem = target_stem(target);
    const std::string stamp = owner_text(this_run_owner());
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kRandomChars];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return tl::unexpected(CoreError::io_errno(errno != 0 ? errno : EIO));
        std::string tag;
        for (unsigned char r : random)
            tag += kAlphabet[r % (sizeof kAlphabet - 1)];
        const fs::path path = folder / fmt::format("{}.{}-{}{}", stem, stamp, tag, suffix);
        // The record names the temporary before it exists. Without one the
        // save goes on: only the clean-up after a kill depends on it.
        SaveRecord record;
        if (records) {
            auto written = SaveRecord::write(*records, target, path, suffix, tag);
            if (written) {
                record = std::move(*written);
            } else {
                base::log_warn("quillet_core::save", "no record of the save of {}: {}",
                               target.string(), written.error().display());
            }
        }
        // 0666 less the umask, like any document the user creates.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return tl::unexpected(CoreError::io_errno(errno));
        if (fd < 0)
            continue;
        // Locked for the file's whole life, as a sample file's maker locks its
        // own, and given up for another when another start took it first;
        // where there are no locks the save goes on without.
        if (!claim_new_file(path.string(), fd)) {
            ::close(fd);
            continue;
        }
        const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lock_fd < 0) {
            const int err = errno;
            ::unlink(path.c_str());
            ::close(fd);
            return tl::unexpected(CoreError::io_errno(err));
        }
        return ReplacementFile(target, path, std::string(suffix), fd, lock_fd, std::move(record));
    }
    return tl::unexpected(CoreError::io_errno(EEXIST));
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      suffix_(std::move(other.suffix_)),
      fd_(other.fd_),
      lock_fd_(other.lock_fd_),
      renamed_(other.renamed_),
      record_(std::move(other.record_)) {
    other.fd_ = -1;
    other.lock_fd_ = -1;
    other.renamed_ = true;
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!renamed_)
        ::unlink(path_.c_str());
    // Gone (or the target) before its lock is let go.
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

CoreResult<void> ReplacementFile::sync_and_close() {
    if (::fsync(fd_) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    return {};
}

CoreResult<void> ReplacementFile::replace_target() {
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    renamed_ = true;
    ::close(lock_fd_);
    lock_fd_ = -1;
    auto synced = sync_folder(target_.parent_path());
    // The temporary is the target now, whatever the sync said.
    record_.remove();
    if (!synced)
        return synced;
    remove_ended_writers_files(target_, suffix_);
    return {};
}

std::string export_temp_suffix(const fs::path& target) {
    return target.extension().string() + ".tmp";
}

std::size_t remove_ended_writers_files(const fs::path& target, std::string_view suffix) {
    const fs::path folder = target.parent_path();
    const std::string stem = target_stem(target);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                            ::closedir);
    if (!dir)
        return 0;
    std::vector<std::pair<std::string, SampleFileOwner>> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const auto writer = writer_of(entry->d_name, stem, suffix))
            found.emplace_back(entry->d_name, *writer);
    }
    std::size_t removed = 0;
    for (const auto& [name, writer] : found) {
        // Our own files, and those of writers that may still run, anywhere,
        // stay; the lock is held while the file goes.
        const auto fd = open_if_owner_ended(::dirfd(dir.get()), name.c_str(), writer);
        if (!fd)
            continue;
        if (::unlinkat(::dirfd(dir.get()), name.c_str(), 0) == 0)
            ++removed;
        ::close(*fd);
    }
    return removed;
}

CoreResult<void> sync_folder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; the rename stands regardless.
    if (rc != 0 && err != EINVAL && err != EROFS)
        return tl::unexpected(CoreError::io_errno(err));
    return {};
}

}  // namespace quillet::core
