// One save's record in the "saves in progress" folder (saves_in_progress.hpp):
// a file "<pid>-<start>-<tag>.save" (the writer's stamp and its temporary's
// random tag) holding a header line, then the target's, the temporary's and the
// temporary suffix's text, each ended by a NUL byte (a path may hold any other
// byte). The record is on disk before the temporary exists, and goes with the
// object.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "process_stamp.hpp"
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

    // Removes the record (once).
    void remove() noexcept;
    const std::filesystem::path& path() const { return path_; }

  private:
    explicit SaveRecord(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// What a record holds.
struct SaveRecordContent {
    std::filesystem::path target;
    std::filesystem::path temporary;
    std::string suffix;
};
std::string save_record_text(const SaveRecordContent& content);
std::optional<SaveRecordContent> parse_save_record(std::string_view text);

// The writer's stamp from a record's file name "<pid>-<start>-<tag>.save".
std::optional<ProcessStamp> save_record_writer(std::string_view file_name);

}  // namespace quillet::core
