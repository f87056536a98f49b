#include "quillet/core/temp_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "assets/rename_no_replace.hpp"
#include "assets/sample_file_name.hpp"
#include "assets/sample_file_owner.hpp"
#include "assets/temporary_folder.hpp"
#include "quillet/core/takes_folder.hpp"

namespace quillet::core {
namespace {

std::atomic<bool> g_keep_takes{false};

std::filesystem::path temp_directory() {
    // TMPDIR first, as every Unix tool does; /tmp otherwise.
    return usable_temporary_folder();
}

}  // namespace

CoreResult<TempFile> TempFile::create(const char* suffix) {
    const std::filesystem::path folder = temp_directory();
    // A failure here is the temporary folder's, not the file's being worked on.
    return create_in(folder, suffix).map_error([&](CoreError e) {
        return std::move(e).of_folder(folder);
    });
}

CoreResult<TempFile> TempFile::create_in(const std::filesystem::path& folder, const char* suffix) {
    const std::string owner = fmt::format("{}{}", kSampleFileOwner, owner_text(this_run_owner()));
    const std::string final_suffix = suffix == nullptr ? std::string() : std::string(suffix);
    const std::string plain_suffix = fmt::format("{}{}", owner, kSampleFileSuffix);
    int last_error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Made under a plain sample file's name, and locked before it gets its
        // own: a later run never finds a take's name on a file whose lock is
        // not yet held (sample_file_owner.hpp). mkostemps picks the six
        // characters and creates the file exclusively (0600), retrying on a
        // collision.
        std::string name =
            (folder / fmt::format("{}XXXXXX{}", kSampleFilePrefix, plain_suffix)).string();
        const int fd = mkostemps(name.data(), static_cast<int>(plain_suffix.size()), O_CLOEXEC);
        if (fd < 0)
            return tl::unexpected(CoreError::io_errno(errno));
        // Not certainly ours (another start took its lock or the file first):
        // given up, another made.
        if (!claim_new_file(name, fd)) {
            ::close(fd);
            last_error = EAGAIN;
            continue;
        }
        const std::string wanted = fmt::format("{}{}", owner, final_suffix);
        if (wanted == plain_suffix)
            return TempFile(std::filesystem::path(name), fd);
        std::string renamed = name.substr(0, name.size() - plain_suffix.size()) + wanted;
        if (rename_no_replace(AT_FDCWD, name.c_str(), renamed.c_str()) == 0)
            return TempFile(std::filesystem::path(std::move(renamed)), fd);
        const int err = errno;
        ::unlink(name.c_str());
        ::close(fd);
        // Taken already: another six characters.
        if (err != EEXIST)
            return tl::unexpected(CoreError::io_errno(err));
        last_error = err;
    }
    return tl::unexpected(CoreError::io_errno(last_error));
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
        other.path_.clear();
    }
    return *this;
}

TempFile::~TempFile() {
    release();
}

void keep_takes_from_now_on() {
    g_keep_takes.store(true);
}

void TempFile::release() noexcept {
    const bool kept = g_keep_takes.load() && !path_.empty() && [&] {
        const auto name = parse_sample_file_name(path_.filename().native());
        return name && name->take;
    }();
    if (!path_.empty() && !kept)
        ::unlink(path_.c_str());
    if (fd_ >= 0)
        ::close(fd_);
    path_.clear();
    fd_ = -1;
}

CoreResult<int> TempFile::reopen() const {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    struct stat a {};
    struct stat b {};
    if (::fstat(fd_, &a) != 0 || ::fstat(fd, &b) != 0) {
        const int err = errno;
        ::close(fd);
        return tl::unexpected(CoreError::io_errno(err));
    }
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
        // Someone replaced the file under our name; never write into theirs.
        ::close(fd);
        return tl::unexpected(CoreError::io_text("temporary file was replaced"));
    }
    return fd;
}

BufferedWriter::BufferedWriter(int fd, std::size_t capacity)
    : fd_(fd),
      buffer_(std::make_unique_for_overwrite<std::byte[]>(capacity)),
      capacity_(capacity) {}

BufferedWriter::BufferedWriter(BufferedWriter&& other) noexcept
    : fd_(other.fd_),
      buffer_(std::move(other.buffer_)),
      capacity_(other.capacity_),
      used_(other.used_),
      written_(other.written_),
      error_(other.error_) {
    other.fd_ = -1;
    other.capacity_ = 0;
    other.used_ = 0;
}

BufferedWriter::~BufferedWriter() {
    if (fd_ >= 0)
        ::close(fd_);
}

CoreResult<void> BufferedWriter::write_through(const std::byte* data, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(fd_, data + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            break;
        }
        if (n == 0) {
            error_ = EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    if (error_ != 0)
        return tl::unexpected(CoreError::io_errno(error_));
    return {};
}

CoreResult<void> BufferedWriter::drain() {
    const std::size_t n = used_;
    used_ = 0;
    return write_through(buffer_.get(), n);
}

CoreResult<void> BufferedWriter::write(const void* data, std::size_t bytes) {
    if (error_ != 0)
        return tl::unexpected(CoreError::io_errno(error_));
    if (bytes == 0)
        return {};
    const auto* src = static_cast<const std::byte*>(data);
    if (used_ + bytes > capacity_) {
        if (auto r = drain(); !r)
            return r;
        // A run at least as large as the buffer goes straight to the file: copying
        // it through the buffer first would only cost another pass over memory.
        if (bytes >= capacity_)
            return write_through(src, bytes);
    }
    std::memcpy(buffer_.get() + used_, src, bytes);
    used_ += bytes;
    return {};
}

CoreResult<void> BufferedWriter::flush() {
    if (error_ != 0)
        return tl::unexpected(CoreError::io_errno(error_));
    return drain();
}

CoreResult<SampleFileWriter> SampleFileWriter::create(std::size_t buffer_bytes) {
    auto file = TempFile::create(".sf32");
    if (!file)
        return tl::unexpected(file.error());
    auto fd = file->reopen();
    if (!fd)
        return tl::unexpected(fd.error());
    return SampleFileWriter(std::move(*file), BufferedWriter(*fd, buffer_bytes));
}

CoreError SampleFileWriter::of_folder(CoreError error) const {
    return std::move(error).of_folder(file_.path().parent_path());
}

CoreResult<void> SampleFileWriter::write(std::span<const float> samples) {
    if (auto r = writer_.write_floats(samples); !r)
        return tl::unexpected(of_folder(std::move(r).error()));
    return {};
}

CoreResult<TempFile> SampleFileWriter::finish() && {
    if (auto r = writer_.flush(); !r)
        return tl::unexpected(of_folder(std::move(r).error()));
    // Closing the second handle; the asset maps the first one.
    { BufferedWriter closing(std::move(writer_)); }
    return std::move(file_);
}

namespace {

// The sweep of one folder.
std::size_t remove_ended_programs_sample_files_in(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return 0;
    // Listed first, acted on afterwards: a folder changed while it is read may
    // list an entry twice or not at all.
    std::vector<std::pair<std::string, SampleFileOwner>> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const auto name = parse_sample_file_name(entry->d_name);
        // A take may be the only copy of what was recorded: take_recovery.hpp
        // saves it as audio first.
        if (name && !name->take)
            found.emplace_back(entry->d_name, name->owner);
    }
    std::size_t removed = 0;
    for (const auto& [name, owner] : found) {
        const auto fd = open_if_owner_ended(::dirfd(dir.get()), name.c_str(), owner);
        if (!fd)
            continue;
        if (::unlinkat(::dirfd(dir.get()), name.c_str(), 0) == 0)
            ++removed;
        ::close(*fd);
    }
    return removed;
}

}  // namespace

std::size_t remove_ended_programs_sample_files(
    const std::optional<std::filesystem::path>& data_dir) {
    const std::filesystem::path temp = temp_directory();
    std::size_t removed = remove_ended_programs_sample_files_in(temp);
    std::error_code ec;
    if (data_dir && !std::filesystem::equivalent(*data_dir / kTakesFolder, temp, ec))
        removed += remove_ended_programs_sample_files_in(*data_dir / kTakesFolder);
    return removed;
}

CoreResult<void> TempFile::rename_in_folder(const std::string& name) {
    const std::filesystem::path to = path_.parent_path() / name;
    if (rename_no_replace(AT_FDCWD, path_.c_str(), to.c_str()) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    path_ = to;
    return {};
}

std::filesystem::path temporary_folder() {
    return temp_directory();
}

}  // namespace quillet::core
