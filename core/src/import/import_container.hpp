// The container side of an import: the file opened by us and handed to
// libavformat through our own read and seek callbacks, and the probe limited
// to the containers we import.
//
// libavformat never sees the path: a name like "take1:intro.wav" is never
// taken for a protocol, and since every attempt of a demuxer to open another
// file or address is refused, a playlist or reference file cannot make the
// import read anything but the file the user chose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "quillet/core/core_error.hpp"

struct AVFormatContext;
struct AVIOContext;

namespace quillet::core {

// An open file and the AVIOContext reading it. Must outlive every format
// context that reads through it.
class ImportFileSource {
  public:
    static CoreResult<std::unique_ptr<ImportFileSource>> open(const std::filesystem::path& path);
    ~ImportFileSource();
    ImportFileSource(const ImportFileSource&) = delete;
    ImportFileSource& operator=(const ImportFileSource&) = delete;

    AVIOContext* avio() const { return avio_; }

  private:
    explicit ImportFileSource(int fd) : fd_(fd) {}
    static int read(void* opaque, unsigned char* buf, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    int fd_ = -1;
    AVIOContext* avio_ = nullptr;
};

struct FormatContextDeleter {
    void operator()(AVFormatContext* ctx) const;
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;

// Probes the source, with the extension hint when not empty, among the
// containers we import, and opens it. Failure: CoreError::Decode with
// "probe failed: ...".
CoreResult<FormatContextPtr> open_import_container(ImportFileSource& source,
                                                   const std::string& extension_hint);

// The text of a libavformat or libavcodec error as an import reports it:
// "malformed stream: ...", "unsupported feature: ...", "limit reached: ...",
// or an I/O error's own text.
std::string import_error_text(int av_error);

}  // namespace quillet::core
