// One save's record in the "saves in progress" folder (saves_in_progress.hpp):
// a file "<owner>-<tag>.save" (the writer's owner text, as sample files name
// theirs, and its temporary's random tag) holding a header line, then the
// target's, the temporary's and the temporary suffix's text, each ended by a
// NUL byte (a path may hold any other byte). The record is on disk before the
// temporary exists, and goes with the object; the writer holds the record's
// owner lock (sample_file_owner.hpp) all that time, so that a start in another
// process namespace, where the writer's process id means nothing, still sees
// the save is at work.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/sample_file_owner.hpp"
#include "quillet/core/core_error.hpp"

namespace quillet::core {

class SaveRecord {
  public:
    // Writes and syncs the record of a save of `target` through `temporary`
    // (created in the next step) into `folder`, creating the folder when
    // missing.
    static CoreResult<SaveRecord> write(const std::filesystem::path& folder,
                                        const std::filesystem::path& target,
                                        const std::filesystem::path& temporary,
                                        std::string_view suffix, std::string_view tag);

    SaveRecord() = default;
    SaveRecord(SaveRecord&& other) noexcept;
    SaveRecord& operator=(SaveRecord&& other) noexcept;
    SaveRecord(const SaveRecord&) = delete;
    SaveRecord& operator=(const SaveRecord&) = delete;
    ~SaveRecord() { remove(); }

    // Removes the record, then lets go of its lock (once).
    void remove() noexcept;
    const std::filesystem::path& path() const { return path_; }

  private:
    SaveRecord(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::filesystem::path path_;
    // Open as long as the record exists: it holds the record's lock.
    int fd_ = -1;
};

// What a record holds.
struct SaveRecordContent {
    std::filesystem::path target;
    std::filesystem::path temporary;
    std::string suffix;
};
std::string save_record_text(const SaveRecordContent& content);
std::optional<SaveRecordContent> parse_save_record(std::string_view text);

// The writer from a record's file name "<owner>-<tag>.save" (the owner of an
// earlier version's record is "<pid>-<start>").
std::optional<SampleFileOwner> save_record_writer(std::string_view file_name);

}  // namespace quillet::core
