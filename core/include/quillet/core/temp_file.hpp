// Named temporary files for sample data, and the buffered writer every producer
// of a ".sf32" file uses. Files live in the system temporary folder (TMPDIR when
// set), but for takes, which live in the takes folder (takes_folder.hpp); they
// are named ".tmp" + six random characters + ".quillet-<owner>" (the process
// that made them: its id and start time, its boot and process namespace) +
// suffix, are created exclusively, stay locked by their maker for as long as
// it has them (a new file whose lock another took first is given up for
// another), and are deleted when their owner goes. The owner in the name
// and the lock let a later run remove what a crashed or killed run left behind
// (sample_file_owner.hpp); a recording's file also names its format
// (".take-<rate>-<channels>.sf32"), so that what a killed run recorded can be
// saved as audio instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet/core/core_error.hpp"

namespace quillet::core {

class TempFile {
  public:
    // In the temporary folder.
    static CoreResult<TempFile> create(const char* suffix = ".sf32");
    // In `folder`.
    static CoreResult<TempFile> create_in(const std::filesystem::path& folder, const char* suffix);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Deletes the file, then closes the handle.
    ~TempFile();

    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_; }

    // A second read-write handle on the same file, opened by path; refused when
    // the path no longer names the file this object created. The caller owns it.
    CoreResult<int> reopen() const;

    // Gives the file another name in its folder, never over another file.
    CoreResult<void> rename_in_folder(const std::string& name);

  private:
    TempFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    void release() noexcept;
    std::filesystem::path path_;
    int fd_ = -1;
};

// From now on, no take's sample file is deleted when its owner goes, whichever
// folder it is in: the run is ending with no one to ask (a signal), and a take
// that could not be saved elsewhere must stay for the next start. For the rest
// of the process.
void keep_takes_from_now_on();

// The folder sample files go to: TMPDIR when set, else /tmp. A missing TMPDIR
// folder is made (0700); where it cannot be, /tmp is used and the log says so.
// `TempFile::create` fails with an error of that folder (CoreError::folder).
std::filesystem::path temporary_folder();

// Removes the ".sf32" files in the temporary folder, and in `data_dir`/takes
// when given, that were made by runs of the program that have ended (by the
// rule of sample_file_owner.hpp); files of running programs (this one
// included) stay, and so do takes (a recording's file), which may hold the
// only copy of what was recorded: see take_recovery.hpp. Returns how many
// went. Called once at start-up, after the takes were recovered.
std::size_t remove_ended_programs_sample_files(
    const std::optional<std::filesystem::path>& data_dir = std::nullopt);

// Appends raw bytes to a file handle it owns, through a buffer of fixed size.
// After the first failed write it refuses everything (the error is latched) and
// `bytes_written` tells how much really reached the file.
class BufferedWriter {
  public:
    static constexpr std::size_t kDefaultCapacity = 256 * 1024;

    BufferedWriter(int fd, std::size_t capacity = kDefaultCapacity);
    BufferedWriter(BufferedWriter&& other) noexcept;
    BufferedWriter& operator=(BufferedWriter&&) = delete;
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;
    // Closes the handle without flushing: call flush() first to keep the data.
    ~BufferedWriter();

    CoreResult<void> write(const void* data, std::size_t bytes);
    CoreResult<void> write_floats(std::span<const float> samples) {
        return write(samples.data(), samples.size_bytes());
    }
    CoreResult<void> flush();
    // Bytes that reached the file (not counting what is still buffered).
    std::uint64_t bytes_written() const { return written_; }
    int fd() const { return fd_; }

  private:
    CoreResult<void> drain();
    CoreResult<void> write_through(const std::byte* data, std::size_t bytes);
    int fd_;
    // Left uninitialised: a page is touched only once data reaches it, so a
    // short file costs a few pages, not the whole buffer.
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    int error_ = 0;
};

// The usual producer path: a new ".sf32" temporary file with a buffered writer
// over its second handle. `finish` flushes, closes the second handle and hands
// the file over for an asset constructor.
class SampleFileWriter {
  public:
    static CoreResult<SampleFileWriter> create(
        std::size_t buffer_bytes = BufferedWriter::kDefaultCapacity);

    // A write that fails (the disk full, an I/O error, a quota) is the
    // temporary folder's error, not that of the file being worked on: it
    // names the folder (CoreError::folder), as a failure to make the file does.
    CoreResult<void> write(std::span<const float> samples);
    CoreResult<TempFile> finish() &&;
    const TempFile& file() const { return file_; }

  private:
    SampleFileWriter(TempFile file, BufferedWriter writer)
        : file_(std::move(file)), writer_(std::move(writer)) {}
    CoreError of_folder(CoreError error) const;
    TempFile file_;
    BufferedWriter writer_;
};

}  // namespace quillet::core
