#include "save_record.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "quillet/core/saves_in_progress.hpp"
#include "replacement_file.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "QUILLET-SAVE-RECORD 1\n";
constexpr std::string_view kRecordSuffix = ".save";
// A record is a few paths long; anything larger is no record of ours.
constexpr std::size_t kLargestRecord = 64 * 1024;

CoreResult<void> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(CoreError::io_errno(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::optional<std::string> read_small_file(int fd) {
    std::optional<std::string> text(std::in_place);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 ||
            text->size() + static_cast<std::size_t>(std::max<ssize_t>(n, 0)) > kLargestRecord) {
            text.reset();
            break;
        }
        if (n == 0)
            break;
        text->append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Removes `temporary` when it is what the record's writer would have written
// for the target (in the target's folder, named as that writer's temporary)
// and its writer has ended by the temporary's own lock too.
std::optional<std::uint64_t> remove_recorded_temporary(const SaveRecordContent& record,
                                                       const SampleFileOwner& writer) {
    if (!record.temporary.is_absolute() || record.temporary.parent_path().empty() ||
        record.temporary.parent_path() != record.target.parent_path()) {
        return std::nullopt;
    }
    const std::string name = record.temporary.filename().string();
    const auto named_writer = temporary_file_writer(name, record.target, record.suffix);
    if (!named_writer || !(*named_writer == writer))
        return std::nullopt;
    const int folder =
        ::open(record.temporary.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    std::optional<std::uint64_t> removed;
    // A link in the temporary's place was not made by a save: it is left,
    // as is anything not the user's own regular file.
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
        if (const auto fd = open_if_owner_ended(folder, name.c_str(), writer)) {
            if (::fstat(*fd, &info) == 0 && ::unlinkat(folder, name.c_str(), 0) == 0)
                removed = static_cast<std::uint64_t>(info.st_size);
            ::close(*fd);
        }
    }
    ::close(folder);
    return removed;
}

}  // namespace

std::string save_record_text(const SaveRecordContent& content) {
    std::string text(kHeader);
    for (const std::string& field :
         {content.target.string(), content.temporary.string(), content.suffix}) {
        text += field;
        text += '\0';
    }
    return text;
}

std::optional<SaveRecordContent> parse_save_record(std::string_view text) {
    if (!text.starts_with(kHeader))
        return std::nullopt;
    text.remove_prefix(kHeader.size());
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (fields.size() != 3 || fields[0].empty() || fields[1].empty() || fields[2].empty())
        return std::nullopt;
    return SaveRecordContent{fs::path(fields[0]), fs::path(fields[1]), std::string(fields[2])};
}

std::optional<SampleFileOwner> save_record_writer(std::string_view file_name) {
    if (!file_name.ends_with(kRecordSuffix))
        return std::nullopt;
    file_name.remove_suffix(kRecordSuffix.size());
    // "<owner>-<tag>"
    const std::size_t last_dash = file_name.rfind('-');
    if (last_dash == std::string_view::npos || last_dash + 1 == file_name.size())
        return std::nullopt;
    return parse_owner(file_name.substr(0, last_dash));
}

CoreResult<SaveRecord> SaveRecord::write(const fs::path& folder, const fs::path& target,
                                         const fs::path& temporary, std::string_view suffix,
                                         std::string_view tag) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return tl::unexpected(CoreError::io(ec));
    const fs::path path =
        folder / fmt::format("{}-{}{}", owner_text(this_run_owner()), tag, kRecordSuffix);
    // Locked as a sample file's maker locks its own: a record another start
    // took first is made again; where the file system has no locks, the record
    // goes on without one.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return tl::unexpected(CoreError::io_errno(errno));
        if (!claim_new_file(path.string(), fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return tl::unexpected(CoreError::io_errno(EAGAIN));
    SaveRecord record(path, fd);
    const std::string text = save_record_text(
        {fs::absolute(target, ec), fs::absolute(temporary, ec), std::string(suffix)});
    auto written = write_all(fd, text);
    // On disk before the temporary exists, so that a power cut cannot leave
    // the temporary without its record either.
    const bool synced = written && ::fsync(fd) == 0;
    const int err = errno;
    if (!written)
        return tl::unexpected(written.error());
    if (!synced)
        return tl::unexpected(CoreError::io_errno(err));
    if (auto r = sync_folder(folder); !r)
        return tl::unexpected(r.error());
    return record;
}

SaveRecord::SaveRecord(SaveRecord&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
    other.path_.clear();
    other.fd_ = -1;
}

SaveRecord& SaveRecord::operator=(SaveRecord&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.path_.clear();
        other.fd_ = -1;
    }
    return *this;
}

void SaveRecord::remove() noexcept {
    // Gone before its lock is let go, so no one finds it unlocked.
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

EndedSaves remove_ended_saves_temporaries(const fs::path& records) {
    EndedSaves out;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(records.c_str()), ::closedir);
    if (!dir)
        return out;
    std::vector<std::pair<std::string, SampleFileOwner>> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const auto writer = save_record_writer(entry->d_name))
            found.emplace_back(entry->d_name, *writer);
    }
    for (const auto& [name, writer] : found) {
        // Held while the temporary goes: no one else judges the record then.
        const auto fd = open_if_owner_ended(::dirfd(dir.get()), name.c_str(), writer);
        if (!fd)
            continue;
        if (const auto text = read_small_file(*fd)) {
            if (const auto record = parse_save_record(*text)) {
                if (const auto bytes = remove_recorded_temporary(*record, writer)) {
                    ++out.removed;
                    out.bytes += *bytes;
                }
            }
        }
        ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
        ::close(*fd);
    }
    return out;
}

}  // namespace quillet::core
