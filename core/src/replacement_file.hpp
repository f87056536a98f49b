// The new content of a file that must never be seen half-written: it is
// written into a temporary file beside the target, made durable, and renamed
// over the target in one step. Project saves and every export go this way, so
// a failure, a cancel or a crash leaves the previous file exactly as it was.
//
// The temporary file is named "<stem>.<owner>-<six random>.<suffix>" in the
// target's folder (<stem> the target's name without its last extension,
// <owner> the writing run's owner text, as sample files name theirs; an
// earlier version's is "<pid>-<start>"), created exclusively with 0666 less
// the umask, and its writer holds its owner lock until it is renamed or
// removed. After a successful replace, leftovers of the same target whose
// writer has ended (a crash, a kill) are removed, judged by the rule sample
// files follow (sample_file_owner.hpp); a file whose writer still runs, in
// this process or another, in this process namespace or another, is never
// touched. Given a records
// folder, the replacement also keeps a record of itself there for as long as
// its temporary file may exist (saves_in_progress.hpp), so that a start after
// a kill removes the temporary even when no later save of the target comes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/sample_file_owner.hpp"
#include "quillet/core/core_error.hpp"
#include "save_record.hpp"

namespace quillet::core {

class ReplacementFile {
  public:
    static CoreResult<ReplacementFile> create(
        const std::filesystem::path& target, std::string_view suffix,
        const std::optional<std::filesystem::path>& records = std::nullopt);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Closes the handle and removes the file unless it replaced its target;
    // then the record.
    ~ReplacementFile();

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Data on disk, handle closed: close reports late write errors on some file
    // systems, so it is checked too. Whatever else wrote through other handles
    // of the same file must be flushed to it first.
    CoreResult<void> sync_and_close();
    // Renames the file over the target and makes the rename durable; then
    // removes the record and the target's leftovers of ended writers.
    CoreResult<void> replace_target();

  private:
    ReplacementFile(std::filesystem::path target, std::filesystem::path path, std::string suffix,
                    int fd, int lock_fd, SaveRecord record)
        : target_(std::move(target)),
          path_(std::move(path)),
          suffix_(std::move(suffix)),
          fd_(fd),
          lock_fd_(lock_fd),
          record_(std::move(record)) {}
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::string suffix_;
    int fd_ = -1;
    // The same open file as `fd_`, kept after `sync_and_close`: it holds the
    // owner lock until the file is renamed or removed.
    int lock_fd_ = -1;
    bool renamed_ = false;
    // Declared last: it goes after the destructor has removed the file.
    SaveRecord record_;
};

// The suffix of an export's temporary file: the target's extension, then ".tmp".
std::string export_temp_suffix(const std::filesystem::path& target);

// The writer of `name` when it is a temporary file of `target` with `suffix`.
std::optional<SampleFileOwner> temporary_file_writer(std::string_view name,
                                                     const std::filesystem::path& target,
                                                     std::string_view suffix);

// Removes the temporary files of `target` (named as above, with `suffix`) whose
// writing process has ended. Returns how many went.
std::size_t remove_ended_writers_files(const std::filesystem::path& target,
                                       std::string_view suffix);

// Makes a rename inside `folder` durable.
CoreResult<void> sync_folder(const std::filesystem::path& folder);

}  // namespace quillet::core
